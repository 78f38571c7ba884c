#include "inputs/configuration.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

#include "inputs/frame_geometry.h"
#include "inputs/rotation_counter.h"
#include "runtime/base/cp437.h"
#include "runtime/base/shell_word.h"
#include "runtime/base/utf8.h"
#include "runtime/paths/file_identity.h"
#include "runtime/paths/file_name.h"
#include "runtime/errors/posix_error.h"

namespace dictumix {

namespace {

// What the configuration file is to the run.
constexpr char kConfigFileRole[] = "the configuration file named on the command line";

// Where a standard output that is one of the run's files is refused.
constexpr FailureLocation kOutputIsRunFileLocation{segment::kInputs, 0x0110};

// The configuration lines that name files, and what each file is.
constexpr int kAnsiNameLine = 3;
constexpr int kPlainNameLine = 4;
constexpr int kQuoteNameLine = 5;
const char* FileOfLine(int line) {
  return line == kAnsiNameLine ? "ANSI file" : line == kPlainNameLine ? "plain file" : "quote file";
}

// The first configuration line read that holds an LF, which does not end
// a line (the file's line ends are then likely LF alone); 0 for none.
int FirstLineWithLineFeed(const RunState& state) {
  for (int line = 1; line <= state.ConfigLinesRead; ++line) {
    if (state.ConfigLines[static_cast<std::size_t>(line)].Bytes().find('\n') != std::string_view::npos) return line;
  }
  return 0;
}

// Warns of the first line holding a bare LF: a file with LF line ends reads
// as one line, and its lines run into each other.
void WarnOfLineFeeds(RunState& state) {
  const int line = FirstLineWithLineFeed(state);
  if (line == 0) return;
  state.End.Warn(Diagnostic{.subject = std::string(state.ConfigName.Bytes()), .line = line,
                            .what = "the line holds a bare LF (an LF without CR, which does not end a line): "
                                    "is the file's line end CR LF?"});
}

// The first multi-byte sequence of `bytes` when they are UTF-8 text that
// holds one; empty otherwise (plain ASCII, or code page 437 text, which is
// hardly ever well-formed UTF-8).
std::string_view Utf8Sample(std::string_view bytes) {
  bool high = false;
  for (const char byte : bytes) high = high || static_cast<unsigned char>(byte) >= 0x80;
  if (!high || !DecodeUtf8(bytes).valid) return {};
  std::size_t at = 0;
  while (MultiByteSequenceAt(bytes, at) == 0) ++at;
  return bytes.substr(at, MultiByteSequenceAt(bytes, at));
}

// Warns of a configuration saved in UTF-8, which the run reads as code page
// 437 and shows as such: a byte order mark at its start, or UTF-8 text in
// a line the bulletin shows. Once a file, as one command mends it all; in
// the words of dictumix-quotes check.
void WarnOfUtf8(RunState& state) {
  const std::string name(state.ConfigName.Bytes());
  const std::string converted = ShellWord(name + ".cp437");
  const std::string command = "iconv -f UTF-8 -t CP437//TRANSLIT " + ShellWord(name) + " > " + converted +
                              " && mv " + converted + " " + ShellWord(name);
  const auto shownAs = [](std::string_view bytes) {
    std::string glyphs = "\"";
    AppendCp437AsUtf8(bytes, glyphs);
    return glyphs + "\"";
  };
  if (state.ConfigLinesRead >= 1 && state.ConfigLines[1].Bytes().starts_with(kByteOrderMark)) {
    state.End.Warn(Diagnostic{.subject = name, .line = 1,
                              .what = "starts with a UTF-8 byte order mark: a run shows it as " +
                                      shownAs(kByteOrderMark) + "; save the file without it: " + command});
    return;
  }
  for (const int line : {1, 2, 6, 7, 8}) {
    if (line > state.ConfigLinesRead) break;
    const std::string_view sample = Utf8Sample(state.ConfigLines[static_cast<std::size_t>(line)].Bytes());
    if (sample.empty()) continue;
    state.End.Warn(Diagnostic{.subject = name, .line = line,
                              .what = "line " + std::to_string(line) + " holds UTF-8 text: \"" + std::string(sample) +
                                      "\" shows as " + shownAs(sample) + "; convert the file to code page 437: " +
                                      command});
    return;
  }
}

// A display file's name with a blank at either end: the file is written
// under that name, blank included, where nothing looks for it.
void WarnOfBlankInName(RunState& state, const Text& name, int line) {
  const std::string_view bytes = name.Bytes();
  if (bytes.empty() || (bytes.front() != ' ' && bytes.back() != ' ')) return;
  state.End.Warn(Diagnostic{.subject = std::string(state.ConfigName.Bytes()), .line = line,
                            .what = std::string("the ") + FileOfLine(line) + "'s name \"" + std::string(bytes) +
                                    (bytes.back() == ' ' ? "\" ends in a blank" : "\" begins with a blank") +
                                    ", which is part of the name"});
}

// What the file named by configuration line `line` (3, 4 or 5) is to the
// run: "the quote file named in bbs.cfg line 5".
std::string NamedFileDescription(const RunState& state, int line) {
  const std::string_view configName = state.ConfigName.Bytes();
  std::string description;
  description.reserve(32 + configName.size());
  description.append("the ").append(FileOfLine(line)).append(" named in ").append(configName).append(" line ");
  description += static_cast<char>('0' + line);
  return description;
}

// What the file whose name `name` is configuration line `line` (3, 4 or 5)
// is to the run, "the quote file named in bbs.cfg line 5", with the
// diagnostic of an empty name (an empty line, or a line the file does not
// have) when `name` is empty.
FileRole NamedFileRole(const RunState& state, const Text& name, int line) {
  const std::string_view configName = state.ConfigName.Bytes();
  const std::string file = FileOfLine(line);
  FileRole role;
  role.description = NamedFileDescription(state, line);
  if (!name.Empty()) return role;
  Diagnostic& empty = role.emptyName;
  empty.subject = std::string(configName);
  if (line <= state.ConfigLinesRead) {
    empty.line = line;
    empty.what = "the line is empty; it should name the " + file;
    return role;
  }
  empty.what = "no line " + std::to_string(line) + " (the " + file + "'s name): ";
  if (state.ConfigLinesRead == 0) {
    empty.what += "the file is empty";
  } else {
    empty.what += "the file has only " + std::to_string(state.ConfigLinesRead) +
                  (state.ConfigLinesRead == 1 ? " line" : " lines");
    if (FirstLineWithLineFeed(state) != 0) empty.what += "; is its line end CR LF?";
  }
  return role;
}

// Failure 55 when the standard output is one of the run's files (the same
// device and inode, through any name): the console's text would go into
// it. Only a regular file can be: a device such as /dev/null, a pipe or a
// terminal may serve as the standard output and as a display file at once.
// Nothing may reach the standard output then, not even the failure report.
void RefuseOutputAmongRunFiles(RunState& state) {
  if (!state.StandardOutputFile) return;
  const struct {
    std::string_view name;
    std::string role;
  } runFiles[] = {
      {state.ConfigName.Bytes(), kConfigFileRole},
      {state.AnsiName.Bytes(), NamedFileDescription(state, kAnsiNameLine)},
      {state.PlainName.Bytes(), NamedFileDescription(state, kPlainNameLine)},
      {state.QuoteName.Bytes(), NamedFileDescription(state, kQuoteNameLine)},
      {kCounterFileName, CounterFileRole().description},
  };
  for (const auto& file : runFiles) {
    const std::string path(file.name);
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) continue;
    if (!FileIdentity(path, status).Is(*state.StandardOutputFile)) continue;
    state.End.WithholdReport();
    throw RunTimeError::With(failure::kFileAlreadyOpen, kOutputIsRunFileLocation, [&] {
      return Diagnostic{.subject = std::string(StandardOutput().name),
                        .what = "the standard output is " + file.role + " (" + path + ")"};
    });
  }
}

}  // namespace

void ReadConfiguration(RunState& state) {
  SequentialFiles& files = state.Files;
  state.ConfigFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(state.ConfigName, state.ConfigFile, FileRole{.description = kConfigFileRole, .steersRun = true});
  // Ten rounds whatever the file holds, asking for its end before every read,
  // so a short file leaves the later lines empty and a long one is never read
  // beyond its tenth line.
  for (state.LoopIndex = 1; state.LoopIndex <= kConfigLineCount; ++state.LoopIndex) {
    if (!files.AtEnd(state.ConfigFile)) {
      files.ReadLine(state.ConfigFile, state.ConfigLines[static_cast<std::size_t>(state.LoopIndex)]);
      state.ConfigLinesRead = state.LoopIndex;
    }
  }
  WarnOfLineFeeds(state);
  WarnOfUtf8(state);
  state.AnsiName = state.ConfigLines[3];
  state.PlainName = state.ConfigLines[4];
  state.QuoteName = state.ConfigLines[5];
  state.PreFrameLine = state.ConfigLines[6];
  state.PostFrameLine = state.ConfigLines[7];
  state.Subtitle = state.ConfigLines[8];
  // The configuration file stays open: the end of the run closes it, and
  // while it is open no display file can be opened over it.
}

void WarnOfDisplayFileNames(RunState& state) {
  WarnOfBlankInName(state, state.AnsiName, kAnsiNameLine);
  WarnOfBlankInName(state, state.PlainName, kPlainNameLine);
}

void OpenRunFiles(RunState& state) {
  // Before the first file is opened for writing (which creates a missing
  // display file), the counter's lock and any write of the run.
  RefuseOutputAmongRunFiles(state);
  SequentialFiles& files = state.Files;
  // Each number is taken right before its own open, so a failed open leaves
  // no gap and a normal run numbers the files 2, 3, 4 and 5.
  // The display files gather the bulletin and are replaced whole at the
  // regular end of the run only; every failure end leaves them as they
  // were.
  state.AnsiFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenGathered(state.AnsiName, state.AnsiFile, NamedFileRole(state, state.AnsiName, kAnsiNameLine));
  state.PlainFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenGathered(state.PlainName, state.PlainFile, NamedFileRole(state, state.PlainName, kPlainNameLine));
  WarnOfDisplayFileNames(state);
  state.QuoteFile = static_cast<std::int16_t>(files.FreeFileNumber());
  // The configuration and the quotations steer the run: read only as
  // trusted users' files (the counter holds only a number, which every
  // user of a shared rotation writes).
  FileRole quoteRole = NamedFileRole(state, state.QuoteName, kQuoteNameLine);
  quoteRole.steersRun = true;
  files.OpenInput(state.QuoteName, state.QuoteFile, std::move(quoteRole));
  // Opened without the counter's lock: the selection takes it only once
  // its record is found (SelectQuotation).
  state.CounterFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(Text(kCounterFileName), state.CounterFile, CounterFileRole());
}

}  // namespace dictumix
