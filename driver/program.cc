#include "driver/program.h"

#include <new>

#include "driver/command_line.h"
#include "inputs/configuration.h"
#include "inputs/counter_lock.h"
#include "inputs/quote_record.h"
#include "inputs/rotation_counter.h"
#include "render/frame.h"
#include "render/line_writer.h"
#include "render/palette.h"
#include "runtime/terminal.h"

namespace dictumix {

namespace {

constexpr const char* kBanner[] = {
    "",
    kVersionLine,
    "Free software: a framed quotation for screens and BBS use.",
    "",
    "",
    "Usage:",
    "",
    "dictumix config_filename",
    "",
    "     config_filename is the name of the configuration file.",
    "",
};

// Where running out of memory is reported.
constexpr FailureLocation kOutOfMemoryLocation{segment::kDriver, 0x0010};

bool IsOnlyWord(const RunState& state, const char* word) {
  return state.ArgCount == 1 && state.Args[1] == Text(word);
}

}  // namespace

void PrintUsage(RunState& state) {
  for (const char* line : kBanner) state.Screen.ConsoleWriteLine(Text(line));
}

int MainSequence(RunState& state, const Text& tail) {
  state.ArgCount = 0;
  state.MaxArgs = 3;
  FillPalette(state);
  SplitCommandLine(state.ArgCount, state.Args, state.MaxArgs, tail);
  if (state.Args[1].Empty() || IsOnlyWord(state, "--help") || IsOnlyWord(state, "-h")) {
    PrintUsage(state);
    return state.End.EndProgram();
  }
  if (IsOnlyWord(state, "--version")) {
    state.Screen.ConsoleWriteLine(Text(kVersionLine));
    return state.End.EndProgram();
  }
  state.ConfigName = state.Args[1];
  ReadConfiguration(state);
  OpenRunFiles(state);
  SelectQuotation(state);
  state.Attribution =
      ExtractField(state.QuoteRecord, Text::FromByte(kFieldDelimiter), kAttributionField);
  BuildFrameStrings(state);
  DrawBulletin(state);
  return FinishRun(state);
}

int RunProgram(const std::vector<std::string>& arguments, int inputFd, int outputFd) {
  Terminal terminal(inputFd, outputFd);
  Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
  SequentialFiles files;
  ProgramEnd end(console, &terminal);
  RunState state(files, console, end);
  // Every end closes every file, then gives up the counter file's lock.
  end.RegisterEndHook([&files] { files.CloseAll(); });
  end.RegisterEndHook([&state] { ReleaseCounterLock(state); });
  try {
    return MainSequence(state, CommandTail(arguments));
  } catch (const RunTimeError& error) {
    return end.FailureEnd(error);
  } catch (const std::bad_alloc&) {
    // Unwinding has given the memory back; the failure end needs only a little.
    return end.FailureEnd(RunTimeError(failure::kOutOfStringSpace, kOutOfMemoryLocation));
  }
}

}  // namespace dictumix
