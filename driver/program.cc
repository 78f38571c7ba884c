#include "driver/program.h"

#include "driver/command_line.h"
#include "driver/run_services.h"
#include "inputs/configuration.h"
#include "inputs/quote_record.h"
#include "inputs/rotation_counter.h"
#include "render/bulletin_drawing.h"
#include "render/frame.h"
#include "render/palette.h"
#include "render/regular_end.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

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

// Opens the display files' numbers discarded, on no file, and the quote
// file for reading, in the run's order, so the drawing numbers and writes
// them as in a run; warns of the display files' names as a run does.
void OpenPreviewFiles(RunState& state) {
  SequentialFiles& files = state.Files;
  state.AnsiFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenDiscarded(state.AnsiFile);
  state.PlainFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenDiscarded(state.PlainFile);
  WarnOfDisplayFileNames(state);
  state.QuoteFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(state.QuoteName, state.QuoteFile,
                  FileRole{.description = "the quote file named in " + std::string(state.ConfigName.Bytes()) +
                                          " line 5"});
}

// Reads the quote file up to record `record` into QuoteRecord, as the
// selection reads it, without the counter, and warns of the record as the
// selection does.
void ReadRecord(RunState& state, int record) {
  state.Files.SkipLines(state.QuoteFile, record - 1);
  state.Files.ReadLine(state.QuoteFile, state.QuoteRecord);
  state.QuoteRecordLine = record;
  WarnOfRecord(state);
}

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

int PreviewSequence(RunState& state, const Text& configName, int record) {
  FillPalette(state);
  state.ConfigName = configName;
  ReadConfiguration(state);
  OpenPreviewFiles(state);
  ReadRecord(state, record);
  state.Attribution =
      ExtractField(state.QuoteRecord, Text::FromByte(kFieldDelimiter), kAttributionField);
  BuildFrameStrings(state);
  DrawBulletin(state);
  return FinishRun(state);
}

int RunPreview(const Text& configName, int record, int inputFd, int outputFd, int errorFd) {
  OpenClosedStandardStreams();
  RunServices services(inputFd, outputFd, errorFd);
  const int status = services.Run([&](RunState& state) { return PreviewSequence(state, configName, record); });
  SignalHold::EndingUntilExit();
  return status;
}

int RunProgram(const std::vector<std::string>& arguments, int inputFd, int outputFd) {
  // Before any file is opened: a closed standard stream must not lend its
  // number to a file of the run (the ANSI file would receive the screen).
  // A closed standard output then counts as redirected.
  OpenClosedStandardStreams();
  RunServices services(inputFd, outputFd);
  const int status =
      services.Run([&arguments](RunState& state) { return MainSequence(state, CommandTail(arguments)); });
  // The status is set: the handlers put back as the services go cannot let
  // an ending signal turn it into the signal's.
  SignalHold::EndingUntilExit();
  return status;
}

}  // namespace dictumix
