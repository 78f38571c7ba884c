// The diagnostics of the built program on the standard error: every failure
// a real set-up can cause tells, in one line, which file (and which line or
// record) is wrong, while the standard output's report and the exit status
// stay exactly as they were; the warnings of the mistakes a run survives;
// and a sound set-up that tells nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

const std::string kFieldMarks(6, '\xFE');  // six delimiters: fields 1 to 6, then the attribution

const std::string kConfig =
    "Thought for the day\r\nMain board\r\nb.ans\r\nb.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nA subtitle\r\n";
// Two records, each with text in field 1 and in field 7, the attribution; the six delimiters leave
// fields 2 to 6 empty. It must stay below kFieldMarks, because these strings are built at start-up
// in the order in which they are defined.
const std::string kQuotes = "First" + kFieldMarks + "One\r\nSecond" + kFieldMarks + "Two\r\n";

// The configuration with line `line` (1 to 8) replaced by `text`.
std::string ConfigWithLine(int line, const std::string& text) {
  std::vector<std::string> lines{"Thought for the day", "Main board", "b.ans", "b.asc",
                                 "quotes.txt", "Before", "After", "A subtitle"};
  // The line number counts from 1 and the vector from 0. A number outside 1 to 8 would index past
  // the vector, with no check here.
  lines[static_cast<std::size_t>(line - 1)] = text;
  std::string config;
  // CR LF is added here, so a replacement text is passed without its line end. An empty text
  // leaves a line that is there but empty, which is a different failure from a line that is
  // missing.
  for (const std::string& each : lines) config += each + "\r\n";
  return config;
}

// The failure report as the standard output receives it.
std::string Report(const std::string& message, const std::string& address) {
  // The report opens with a line end of its own. After a box line, which already ends in CR LF,
  // this shows as an empty line.
  return "\r\n" + message + " in module DICTUM10 at address " + address + "\r\n";
}

// The box's lines as the redirected console writes them (code page 437).
std::string Border(char left, char middle, char right) { return left + std::string(77, middle) + right + "\r\n"; }
// Pads the text to 75 columns, which with a border and a blank on each side makes 79, the width
// Border gives with its 77 middle characters. The text may be at most 75 bytes long: a longer one
// would wrap the unsigned subtraction and make the string constructor throw.
std::string Framed(const std::string& text) {
  return "\xBA " + text + std::string(75 - text.size(), ' ') + " \xBA\r\n";
}
const std::string kTopBorder = Border('\xC9', '\xCD', '\xBB');
const std::string kSeparator = Border('\xC7', '\xC4', '\xB6');
// The title fills the inner width exactly: 20 characters, 23 blanks and 32 characters make 75.
const std::string kTitle = Framed("Dictumix version 1.0" + std::string(23, ' ') + "A new framed quotation every run");
const std::string kHeader = Framed("Thought for the day" + std::string(75 - 19 - 10, ' ') + "Main board");

// One set-up and all that the program must do with it. The rows are filled by position, so a new
// member belongs at the end with a default value, or every row has to change. A file whose
// optional is nullopt is not created at all, while an empty string creates an empty file.
struct FailureCase {
  const char* name;
  std::optional<std::string> config;   // bbs.cfg, when written
  std::optional<std::string> quotes;   // quotes.txt, when written
  std::optional<std::string> counter;  // quote1.num, when written
  std::function<void()> prepare;       // more of the set-up, when needed
  // Goes with the message in the report: rows with the same message expect the same status, such
  // as 53 for "File not found" and 55 for "File already open".
  int exitStatus;
  std::string output;  // the whole standard output
  std::string errors;  // the whole standard error
  // Rows that leave this out run on bbs.cfg. A row that sets a shell script has to spell it out,
  // because the script comes after it.
  std::vector<std::string> arguments = {"bbs.cfg"};
  std::string shell = {};  // run through sh -c with the program as $0, when set
  // The run is left without file descriptors, which the sanitizers' own
  // checks need: such a row runs only in a build without them.
  bool noDescriptorsLeft = false;
};

#ifdef DICTUMIX_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Where a relative name that is not there was looked for, as the
// expectations write it; the test's own directory takes its place.
const std::string kHereName = "<current directory>";
const std::string kHere = "; looked for in the current directory, " + kHereName;

// `text` with the current directory's name for kHereName.
std::string InHere(std::string text) {
  const std::string here = std::filesystem::current_path().string();
  for (std::size_t at = text.find(kHereName); at != std::string::npos; at = text.find(kHereName, at + here.size())) {
    text.replace(at, kHereName.size(), here);
  }
  return text;
}

// Runs the program directly, or through a shell when the row needs a redirection or a descriptor
// limit that the direct call does not offer.
RunResult RunCase(const FailureCase& c) {
  if (c.shell.empty()) return RunDictumix(c.arguments);
  // After the script, sh takes the next word as $0 and the rest as "$@". The program's path
  // therefore goes fourth and the arguments follow it, and the scripts can start the program with
  // exec "$0" "$@" whatever characters the arguments hold. Through exec the program replaces the
  // shell, so the status seen is its own.
  std::vector<std::string> command{"sh", "-c", c.shell, DICTUMIX_BINARY};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  return RunCommandLine(command);
}

TEST(DiagnosticsTest, EveryFailureOfASetUpNamesTheFileAndLineAndKeepsTheReport) {
  const std::string counter = " 1 \r\n";
  const std::string wide40(40, 'x');
  const std::string wide50(50, 'y');
  const std::string attribution80(80, 'z');
  const std::vector<FailureCase> kCases = {
      {"the configuration file is missing", std::nullopt, kQuotes, counter, {}, 53,
       Report("File not found", "1100:0010"),
       "dictumix: bbs.cfg: No such file or directory (the configuration file named on the command line" + kHere + ")\n"},
      {"the configuration file is a directory", std::nullopt, kQuotes, counter, [] { mkdir("bbs.cfg", 0755); }, 75,
       Report("Path/File access error", "1100:0010"),
       "dictumix: bbs.cfg: Is a directory (the configuration file named on the command line)\n"},
      {"the configuration file's name is not a file name", std::nullopt, kQuotes, counter, {}, 64,
       Report("Bad file name", "1100:0010"),
       "dictumix: bbs?.cfg: the name holds the character ?, which no file name may hold (the configuration "
       "file named on the command line)\n",
       {"bbs?.cfg"}},
      {"the configuration file is empty", "", kQuotes, counter, {}, 52,
       Report("Bad file name or number", "1100:0020"),
       "dictumix: bbs.cfg: no line 3 (the ANSI file's name): the file is empty\n"},
      {"the configuration file has two lines", "Left\r\nRight\r\n", kQuotes, counter, {}, 52,
       Report("Bad file name or number", "1100:0020"),
       "dictumix: bbs.cfg: no line 3 (the ANSI file's name): the file has only 2 lines\n"},
      {"the configuration file has LF line ends", "Left\nRight\nb.ans\nb.asc\nquotes.txt\n", kQuotes, counter, {}, 52,
       Report("Bad file name or number", "1100:0020"),
       "dictumix: bbs.cfg:1: warning: the line holds a bare LF (an LF without CR, which does not end a line): "
       "is the file's line end CR LF?\n"
       "dictumix: bbs.cfg: no line 3 (the ANSI file's name): the file has only 1 line; is its line end CR LF?\n"},
      {"line 3 is empty", ConfigWithLine(3, ""), kQuotes, counter, {}, 52,
       Report("Bad file name or number", "1100:0020"),
       "dictumix: bbs.cfg:3: the line is empty; it should name the ANSI file\n"},
      {"no line 4", "L\r\nR\r\nb.ans\r\n", kQuotes, counter, {}, 52, Report("Bad file name or number", "1100:0020"),
       "dictumix: bbs.cfg: no line 4 (the plain file's name): the file has only 3 lines\n"},
      {"line 5 is empty", ConfigWithLine(5, ""), kQuotes, counter, {}, 52,
       Report("Bad file name or number", "1100:0010"),
       "dictumix: bbs.cfg:5: the line is empty; it should name the quote file\n"},
      {"line 3 names the configuration file", ConfigWithLine(3, "bbs.cfg"), kQuotes, counter, {}, 55,
       Report("File already open", "1100:0020"),
       "dictumix: bbs.cfg: the ANSI file named in bbs.cfg line 3 is already open as the configuration file "
       "named on the command line\n"},
      {"line 4 names the ANSI file", ConfigWithLine(4, "b.ans"), kQuotes, counter, {}, 55,
       Report("File already open", "1100:0020"),
       "dictumix: b.ans: the plain file named in bbs.cfg line 4 is already open as the ANSI file named in "
       "bbs.cfg line 3\n"},
      {"the ANSI file's directory is missing", ConfigWithLine(3, "gone/b.ans"), kQuotes, counter, {}, 76,
       Report("Path not found", "1100:0020"),
       "dictumix: gone/b.ans: No such file or directory (the ANSI file named in bbs.cfg line 3" + kHere + ")\n"},
      {"the plain file is a directory", ConfigWithLine(4, "folder"), kQuotes, counter,
       [] { mkdir("folder", 0755); }, 75, Report("Path/File access error", "1100:0020"),
       "dictumix: folder: Is a directory (the plain file named in bbs.cfg line 4)\n"},
      {"the quote file is missing", kConfig, std::nullopt, counter, {}, 53, Report("File not found", "1100:0010"),
       "dictumix: quotes.txt: No such file or directory (the quote file named in bbs.cfg line 5" + kHere + ")\n"},
      {"a blank ends the quote file's name", ConfigWithLine(5, "quotes.txt "), kQuotes, counter, {}, 53,
       Report("File not found", "1100:0010"),
       "dictumix: quotes.txt : No such file or directory (the quote file named in bbs.cfg line 5; the name "
       "ends in a blank" + kHere + ")\n"},
      {"the quote file's directory is missing", ConfigWithLine(5, "gone/quotes.txt"), kQuotes, counter, {}, 76,
       Report("Path not found", "1100:0010"),
       "dictumix: gone/quotes.txt: No such file or directory (the quote file named in bbs.cfg line 5" + kHere + ")\n"},
      {"the quote file is a directory", ConfigWithLine(5, "folder"), kQuotes, counter,
       [] { mkdir("folder", 0755); }, 75, Report("Path/File access error", "1100:0010"),
       "dictumix: folder: Is a directory (the quote file named in bbs.cfg line 5)\n"},
      {"the quote file's name is not a file name", ConfigWithLine(5, "quotes|txt"), kQuotes, counter, {}, 64,
       Report("Bad file name", "1100:0010"),
       "dictumix: quotes|txt: the name holds the character |, which no file name may hold (the quote file "
       "named in bbs.cfg line 5)\n"},
      {"the counter file is missing", kConfig, kQuotes, std::nullopt, {}, 53, Report("File not found", "1100:0010"),
       "dictumix: quote1.num: No such file or directory (the counter file in the current directory, " + kHereName + ")\n"},
      {"the counter file is empty", kConfig, kQuotes, "", {}, 62, Report("Input past end of file", "1100:0050"),
       "dictumix: quote1.num: there is no number to read, only blanks or nothing (the counter file in the "
       "current directory)\n"},
      {"the counter file holds only blanks", kConfig, kQuotes, "   ", {}, 62,
       Report("Input past end of file", "1100:0050"),
       "dictumix: quote1.num: there is no number to read, only blanks or nothing (the counter file in the "
       "current directory)\n"},
      {"the counter is beyond 16 bits", kConfig, kQuotes, "40000", {}, 6, Report("Overflow", "1100:0050"),
       "dictumix: quote1.num: the number is outside -32768 to 32767 (the counter file in the current "
       "directory)\n"},
      {"the counter has a type mark that does not fit", kConfig, kQuotes, "2.5%", {}, 13,
       Report("Type mismatch", "1100:0050"),
       "dictumix: quote1.num: the number's type mark does not fit it (the counter file in the current "
       "directory)\n"},
      {"the counter 32767 would go beyond the largest", kConfig, "A\r\nB\r\nC\r\nD\r\n", "32767", {}, 6,
       Report("Overflow", "2000:0210"),
       "dictumix: quote1.num: the counter 32767 would go on to 32768, beyond the largest counter; write 1 into "
       "the file to start the rotation again\n"},
      {"the quote file is empty", kConfig, "", counter, {}, 62, Report("Input past end of file", "1100:0040"),
       "dictumix: quotes.txt: the file holds no line: it is empty, or begins with the end mark 26 (the quote "
       "file named in bbs.cfg line 5)\n"},
      {"the quote file begins with the end mark", kConfig, "\x1A" "First\r\n", counter, {}, 62,
       Report("Input past end of file", "1100:0040"),
       "dictumix: quotes.txt: the file holds no line: it is empty, or begins with the end mark 26 (the quote "
       "file named in bbs.cfg line 5)\n"},
      {"a record too long", kConfig, std::string(40000, 'q') + "\r\n", counter, {}, 5,
       Report("Illegal function call", "1100:0040"),
       "dictumix: quotes.txt:1: the line is longer than 32766 bytes, the longest a line may be (the quote file "
       "named in bbs.cfg line 5)\n"},
      {"a fortune file too long to read as one line", kConfig, [] {
         std::string fortunes;
         for (int i = 0; i < 2000; ++i) fortunes += "A fortune\n\t\t-- Someone\n%\n";
         return fortunes;
       }(),
       counter, {}, 5, Report("Illegal function call", "1100:0040"),
       "dictumix: quotes.txt:1: the line is longer than 32766 bytes, the longest a line may be (the quote file "
       "named in bbs.cfg line 5); its LFs without CR end no line, so a file whose lines end with LF alone reads "
       "as one line (a fortune file becomes a quote file with dictumix-quotes import)\n"},
      {"the quote file is the counter file", ConfigWithLine(5, "quote1.num"), kQuotes, counter, {}, 55,
       Report("File already open", "1100:0020"),
       "dictumix: quote1.num: the counter file in the current directory is already open as the quote file "
       "named in bbs.cfg line 5\n"},
      {"the ANSI file is the counter file", ConfigWithLine(3, "quote1.num"), kQuotes, counter, {}, 55,
       Report("File already open", "1100:0010"),
       "dictumix: quote1.num: the counter file in the current directory is already open as the ANSI file "
       "named in bbs.cfg line 3\n"},
      {"the header is too wide", ConfigWithLine(1, wide40).replace(42, 10, wide50), kQuotes, counter, {}, 5,
       kTopBorder + kTitle + Report("Illegal function call", "1000:0034"),
       "dictumix: bbs.cfg:1: lines 1 and 2 together are 90 characters wide; at most 75 fit\n"},
      {"the attribution is too wide", kConfig, "First\r\nSecond" + kFieldMarks + attribution80 + "\r\n", " 2 \r\n",
       {}, 5,
       kTopBorder + kTitle + kHeader + kSeparator + Framed("A subtitle") + Framed("Second") +
           Report("Illegal function call", "1000:0034"),
       "dictumix: quotes.txt:2: the attribution is 80 characters wide; at most 75 fit\n"},
      // The display files are written at the end, once the whole box is shown.
      {"the ANSI file is a full disk", ConfigWithLine(3, "/dev/full"), kQuotes, counter, {}, 61,
       kTopBorder + kTitle + kHeader + kSeparator + Framed("A subtitle") + Framed("First") +
           Framed(std::string(72, ' ') + "One") + Border('\xC8', '\xCD', '\xBC') + Report("Disk full", "1100:00C0"),
       "dictumix: /dev/full: No space left on device (writing the ANSI file named in bbs.cfg line 3)\n"},
      {"the standard output is a full disk", kConfig, kQuotes, counter, {}, 61, "",
       "dictumix: standard output: No space left on device (writing the console's text)\n", {"bbs.cfg"},
       "exec \"$0\" \"$@\" >/dev/full"},
      // With descriptors 0 to 2 and a limit of 5, the configuration file and
      // the ANSI file (an old one: a missing one is not opened) take the last
      // two; whatever the test itself left open below the limit is closed
      // first.
      {"no file handle is left for the plain file", kConfig, kQuotes, counter,
       [] {
         WriteFile("b.ans", "old\r\n");
         WriteFile("b.asc", "old\r\n");
       },
       67,
       Report("Too many files", "1100:0020"),
       "dictumix: b.asc: Too many open files (the plain file named in bbs.cfg line 4)\n", {"bbs.cfg"},
       "exec 3<&- 4<&-; ulimit -n 5 && exec \"$0\" \"$@\"", true},
      {"the command line is too long", std::nullopt, std::nullopt, std::nullopt, {}, 5,
       Report("Illegal function call", "1000:0012"),
       "dictumix: command line: the arguments are 40000 characters long; at most 32767 are taken\n",
       {std::string(40000, 'a')}},
  };
  for (const FailureCase& c : kCases) {
    if (c.noDescriptorsLeft && kSanitized) {
      // The sanitizer's run-time needs descriptors of its own.
      std::cout << "case not run, " << c.name << ": a sanitized program needs more descriptors\n";
      continue;
    }
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    if (c.config) WriteFile("bbs.cfg", *c.config);
    if (c.quotes) WriteFile("quotes.txt", *c.quotes);
    if (c.counter) WriteFile("quote1.num", *c.counter);
    if (c.prepare) c.prepare();
    const RunResult result = RunCase(c);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(Escaped(result.output), Escaped(c.output));
    EXPECT_EQ(Escaped(result.errors), Escaped(InHere(c.errors)));
  }
}

// Permissions bind only an unprivileged user.
TEST(DiagnosticsTest, AFileTheUserMayNotReadIsNamedWithTheSystemsReason) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  WriteFile("bbs.cfg", kConfig);
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  ASSERT_EQ(chmod("quotes.txt", 0), 0);
  const RunResult result = RunDictumixUnprivileged({"bbs.cfg"});
  EXPECT_EQ(result.exitStatus, 75);
  EXPECT_EQ(Escaped(result.output), Escaped(Report("Path/File access error", "1100:0010")));
  EXPECT_EQ(result.errors, "dictumix: quotes.txt: Permission denied (the quote file named in bbs.cfg line 5)\n");
}

// A display file that does not exist yet, in a directory that lets the
// user make no file there: the directory is named as what refuses.
TEST(DiagnosticsTest, ADirectoryThatRefusesANewDisplayFileIsNamed) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  ASSERT_EQ(chmod("quote1.num", 0666), 0);
  ASSERT_EQ(mkdir("ro", 0755), 0);
  struct {
    const char* name;
    mode_t mode;  // the scratch directory's
    std::string ansiName;
    std::string errors;
  } const kCases[] = {
      {"a directory on the name", 0777, "ro/b.ans",
       "dictumix: ro/b.ans: the directory \"ro\" does not let this user make a file (the ANSI file named in bbs.cfg "
       "line 3)\n"},
      {"the current directory", 0755, "b.ans",
       "dictumix: b.ans: the current directory, " + directory.Path() +
           ", does not let this user make a file (the ANSI file named in bbs.cfg line 3)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(directory.Path().c_str(), c.mode), 0);
    WriteFile("bbs.cfg", ConfigWithLine(3, c.ansiName));
    const RunResult result = RunDictumixUnprivileged({"bbs.cfg"});
    EXPECT_EQ(result.exitStatus, 75);
    EXPECT_EQ(Escaped(result.output), Escaped(Report("Path/File access error", "1100:0020")));
    EXPECT_EQ(result.errors, c.errors);
  }
}

// The cron line that mails only what went wrong: the standard output goes
// nowhere, the diagnostic still reaches the standard error.
TEST(DiagnosticsTest, TheDiagnosticSurvivesAStandardOutputSentNowhere) {
  ScratchDirectory directory;
  WriteFile("bbs.cfg", ConfigWithLine(5, "quotes.text"));
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  const RunResult result = RunCommandLine({"sh", "-c", "exec \"$0\" bbs.cfg >/dev/null", DICTUMIX_BINARY});
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, InHere("dictumix: quotes.text: No such file or directory (the quote file named in "
                                   "bbs.cfg line 5" + kHere + ")\n"));
}

// On a terminal the diagnostic comes last: after the report, the key
// prompt and its key, once the terminal is put back, so it stands in the
// shell's own colours below the prompt.
TEST(DiagnosticsTest, OnATerminalTheDiagnosticFollowsTheKeyAndTheRestoring) {
  ScratchDirectory directory;
  // 76 characters and the 10 of "Main board" make 86, more than the 75 that fit, so the run fails
  // while it draws the header, with the terminal already in use.
  WriteFile("bbs.cfg", ConfigWithLine(1, std::string(76, 'x')));
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  PseudoTerminal pty(80, 25);
  // Set up before the program starts, so that a query for the cursor's position does not go
  // unanswered.
  pty.AnswerCursorQuery(1, 1);
  const pid_t pid = pty.Spawn({"bbs.cfg"}, {"TERM=xterm"});
  // Splits the output at the key prompt. The report has to be in the first part and the diagnostic
  // must not be, which the two checks below look for separately.
  const std::string before = pty.ReadUntil("Hit any key to return to system");
  ASSERT_NE(before.find("Illegal function call in module DICTUM10 at address 1000:0034"), std::string::npos)
      << Escaped(before);
  EXPECT_EQ(before.find("dictumix:"), std::string::npos) << Escaped(before);
  // The key is typed once the program waits for it; typed earlier, it could arrive before the
  // program is ready to take it as the answer to the prompt.
  ASSERT_TRUE(pty.WaitForKeyWait());
  pty.Type("k");
  // Reading to the end needs each descriptor of the slave side closed. With the test's own copy
  // open, the end would not come even after the program has exited.
  pty.CloseSlave();
  const std::string after = pty.ReadToEnd();
  // Collected after the output is read. The other way round, a program blocked on a full terminal
  // buffer could not exit, and the test would wait for it without end.
  EXPECT_EQ(testing::WaitForProcess(pid), 5);
  const std::size_t restored = after.find(kTerminalRestore);
  ASSERT_NE(restored, std::string::npos) << Escaped(after);
  const std::string line = "dictumix: bbs.cfg:1: lines 1 and 2 together are 86 characters wide; at most 75 fit\n";
  // Compares the tail of the output, so nothing may follow the diagnostic. The std::min keeps the
  // start of substr inside the text when the output is shorter than the line; otherwise substr
  // would throw and hide the mismatch.
  EXPECT_EQ(Escaped(after.substr(after.size() - std::min(after.size(), line.size()))), Escaped(line));
  // The restoring sequence has to start before the first byte of the diagnostic.
  EXPECT_LT(restored, after.size() - line.size());
  EXPECT_TRUE(pty.Cooked());
}

// A complete run on the shipped example, through its whole rotation and
// round again, tells nothing.
TEST(DiagnosticsTest, TheShippedExampleTellsNothingOnAnyRun) {
  ScratchDirectory directory;
  // The runs rewrite quote1.num, so they work on copies and leave the example in the source tree
  // as it is.
  for (const char* name : {"dictumix.cfg", "quotes.txt", "quote1.num"}) {
    std::filesystem::copy_file(std::string(DICTUMIX_SOURCE_DIR) + "/examples/" + name, name);
  }
  const std::string quotes = ReadFile("quotes.txt");
  // Each record ends in CR LF, so the number of CR bytes is the number of records.
  const auto records = std::count(quotes.begin(), quotes.end(), '\r');
  // With a single record there would be no rotation to go through.
  ASSERT_GT(records, 1);
  // One run more than there are records: with three records there are four runs, so the rotation
  // passes its end and goes on from the start.
  for (long run = 0; run <= records; ++run) {
    const RunResult result = RunDictumix({"dictumix.cfg"});
    // Stops at the first failure, because each run starts from the counter the one before it left
    // behind.
    ASSERT_EQ(result.exitStatus, 0) << "run " << run;
    ASSERT_EQ(result.errors, "") << "run " << run;
  }
}

// Unlike FailureCase, this has no exit status and no expected output: the rows all end with status
// 0, and what they check is the warning and the counter.
struct WarningCase {
  const char* name;
  std::string config;
  std::string quotes;
  std::string counter;
  std::string errors;     // the whole standard error
  // Shows that the run went on to its end. A positive counter goes up by one even when it was at
  // the last record: the rows with a single record go from 1 to 2. Counters of 0 or below, and one
  // without digits, end as 0.
  std::string counterAfter;  // quote1.num after the run
};

// The mistakes a run survives but that show garbage, or nothing, each with
// its warning; the run goes on and ends as before.
TEST(DiagnosticsTest, TheMistakesARunSurvivesAreWarnedOf) {
  const std::string tooWide(80, 'w');
  const std::vector<WarningCase> kCases = {
      {"a counter of letters", kConfig, kQuotes, "abc",
       "dictumix: quote1.num: warning: the counter file holds no digit, so it reads as 0: no quotation is shown "
       "and the counter stays 0; write 1 into the file to start the rotation\n",
       " 0 \r\n"},
      {"a counter of 0", kConfig, kQuotes, " 0 \r\n",
       "dictumix: quote1.num: warning: the counter is 0: no quotation is shown and the counter stays 0; write 1 "
       "into the file to start the rotation\n",
       " 0 \r\n"},
      {"a negative counter", kConfig, kQuotes, "-4",
       "dictumix: quote1.num: warning: the counter is -4: no quotation is shown and the counter stays 0; write 1 "
       "into the file to start the rotation\n",
       " 0 \r\n"},
      {"a quote file with LF line ends", kConfig, "First\nSecond\nThird\n", " 1 \r\n",
       "dictumix: quotes.txt:1: warning: the record holds a bare LF (an LF without CR, which does not end a "
       "line): is the file's line end CR LF?\n",
       " 2 \r\n"},
      {"an empty record", kConfig, "First\r\n\r\nThird\r\n", " 2 \r\n",
       "dictumix: quotes.txt:2: warning: the record is empty, so the bulletin shows no quotation\n", " 3 \r\n"},
      {"a record with fields past the attribution", kConfig, "One" + kFieldMarks + "Who\xFEWhat\xFE" "Else\r\n",
       " 1 \r\n",
       "dictumix: quotes.txt:1: warning: the record has 9 fields; only fields 1 to 7 are shown (six quotation "
       "lines and the attribution)\n",
       " 2 \r\n"},
      {"empty fields past the attribution lose nothing", kConfig, "One" + kFieldMarks + "Who\xFE\xFE\r\n",
       " 1 \r\n", "", " 2 \r\n"},
      {"a record of delimiters only", kConfig, std::string(9, '\xFE') + "\r\n", " 1 \r\n", "", " 2 \r\n"},
      {"a quotation line too wide", kConfig, "First\r\nShort\xFE" + tooWide + "\r\n", " 2 \r\n",
       "dictumix: quotes.txt:2: warning: quotation line 2 is 80 characters wide; at most 76 fit, the rest "
       "covers the frame's right border or is cut\n",
       " 3 \r\n"},
      {"a subtitle too wide", ConfigWithLine(8, tooWide), kQuotes, " 1 \r\n",
       "dictumix: bbs.cfg:8: warning: the subtitle is 80 characters wide; at most 76 fit, the rest covers the "
       "frame's right border or is cut\n",
       " 2 \r\n"},
      {"a blank ends the plain file's name", ConfigWithLine(4, "b.asc "), kQuotes, " 1 \r\n",
       "dictumix: bbs.cfg:4: warning: the plain file's name \"b.asc \" ends in a blank, which is part of the name\n",
       " 2 \r\n"},
      {"a blank begins the ANSI file's name", ConfigWithLine(3, " b.ans"), kQuotes, " 1 \r\n",
       "dictumix: bbs.cfg:3: warning: the ANSI file's name \" b.ans\" begins with a blank, which is part of the name\n",
       " 2 \r\n"},
      {"a configuration with a byte order mark", "\xEF\xBB\xBF" + kConfig, kQuotes, " 1 \r\n",
       "dictumix: bbs.cfg:1: warning: starts with a UTF-8 byte order mark: a run shows it as \"∩╗┐\"; save the file "
       "without it: iconv -f UTF-8 -t CP437//TRANSLIT bbs.cfg > bbs.cfg.cp437 && mv bbs.cfg.cp437 bbs.cfg\n",
       " 2 \r\n"},
      {"a configuration in UTF-8", ConfigWithLine(8, "Pens\xC3\xA9" "e du jour"), kQuotes, " 1 \r\n",
       "dictumix: bbs.cfg:8: warning: line 8 holds UTF-8 text: \"é\" shows as \"├⌐\"; convert the file to code page "
       "437: iconv -f UTF-8 -t CP437//TRANSLIT bbs.cfg > bbs.cfg.cp437 && mv bbs.cfg.cp437 bbs.cfg\n",
       " 2 \r\n"},
      {"a configuration in code page 437", ConfigWithLine(1, "Pens\x82" "e du jour"), kQuotes, " 1 \r\n", "",
       " 2 \r\n"},
      {"a fortune file as the quote file", kConfig, "Know thyself.\n\t-- Delphi\n%\nBe.\n\t-- Someone\n", " 1 \r\n",
       "dictumix: quotes.txt:1: warning: the record holds a bare LF (an LF without CR, which does not end a "
       "line): is the file's line end CR LF?\n"
       "dictumix: quotes.txt:1: warning: the file looks like a fortune file (LF line ends, a line holding only % "
       "between quotations), which is no quote file: make the quote file from it with dictumix-quotes import: mv "
       "quotes.txt quotes.txt.fortune && dictumix-quotes import -o quotes.txt quotes.txt.fortune\n",
       " 2 \r\n"},
      {"LF line ends after the names", "L\r\nR\r\nb.ans\r\nb.asc\r\nquotes.txt\r\nBefore\nAfter\nSub\n", kQuotes,
       " 1 \r\n",
       "dictumix: bbs.cfg:6: warning: the line holds a bare LF (an LF without CR, which does not end a line): is "
       "the file's line end CR LF?\n",
       " 2 \r\n"},
  };
  for (const WarningCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    WriteFile("bbs.cfg", c.config);
    WriteFile("quotes.txt", c.quotes);
    WriteFile("quote1.num", c.counter);
    const RunResult result = RunDictumix({"bbs.cfg"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Escaped(result.errors), Escaped(c.errors));
    EXPECT_EQ(Escaped(ReadFile("quote1.num")), Escaped(c.counterAfter));
  }
}

// A failure after a warning tells both, the warning first.
TEST(DiagnosticsTest, AFailureEndTellsTheWarningsBeforeTheFailure) {
  ScratchDirectory directory;
  WriteFile("bbs.cfg", kConfig);
  WriteFile("quotes.txt", "First\nSecond" + kFieldMarks + std::string(80, 'z') + "\r\n");
  WriteFile("quote1.num", " 1 \r\n");
  const RunResult result = RunDictumix({"bbs.cfg"});
  EXPECT_EQ(result.exitStatus, 5);
  // Looks at the end of the output alone, since the box lines drawn before the failure are checked
  // in the table of failures.
  EXPECT_TRUE(EndsWithFailureReport(result.output, "Illegal function call"));
  // Compares the whole standard error, so the order of the two messages counts and a third one
  // would fail the test.
  EXPECT_EQ(result.errors,
            "dictumix: quotes.txt:1: warning: the record holds a bare LF (an LF without CR, which does not end a "
            "line): is the file's line end CR LF?\n"
            "dictumix: quotes.txt:1: the attribution is 80 characters wide; at most 75 fit\n");
}

}  // namespace
}  // namespace dictumix::testing
