// Whole runs of the built dictumix-quotes show beside real runs of the
// built dictumix over one set-up in a fresh directory: show draws the same
// bytes as the run and changes no file.
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_snapshot.h"
#include "tests/quotes/quotes_run.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::FileExists;
using dictumix::testing::OnPath;
using dictumix::testing::ReadFile;
using dictumix::testing::RunCommandLine;
using dictumix::testing::RunDictumix;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using dictumix::testing::AgeFiles;
using testing::RunQuotes;
using dictumix::testing::Snapshot;

constexpr char kConfig[] =
    "Thought for the day\r\nMain board\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\nBefore\r\nPress a key\r\n"
    "A quotation\r\n";

// Five records, each drawn differently: one line, two lines, code page
// 437 text, no quotation, six lines.
constexpr char kQuotes[] =
    "Know thyself.\xFE\xFE\xFE\xFE\xFE\xFE" "Delphi\r\n"
    "First line\xFESecond line\xFE\xFE\xFE\xFE\xFESomeone\r\n"
    "Caf\x82 \xC9\xCD\xBB\xFE\xFE\xFE\xFE\xFE\xFE\r\n"
    "\xFE\xFE\xFE\xFE\xFE\xFE" "Anonymous\r\n"
    "1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFEWho\r\n";
constexpr int kRecords = 5;

void WriteSetUp(const std::string& counter) {
  WriteFile("show.cfg", kConfig);
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", counter);
  WriteFile("bulletin.ans", "old ANSI file\r\n");
  WriteFile("bulletin.asc", "old plain file\r\n");
  AgeFiles({"show.cfg", "quotes.txt", "quote1.num", "bulletin.ans", "bulletin.asc"});
}

// What a run of dictumix shows on its redirected standard output when the
// counter selects record `record`, in a directory of its own.
std::string RunsOutput(int record) {
  ScratchDirectory directory;
  WriteSetUp(std::to_string(record) + "\r\n");
  const auto run = RunDictumix({"show.cfg"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return run.output;
}

struct RecordCase {
  const char* name;
  int record;
};

class ShowRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ShowRecordTest, DrawsTheRunsBytesAndChangesNoFile) {
  const int record = GetParam().record;
  const std::string expected = RunsOutput(record);
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  const auto before = Snapshot();
  const auto run = RunQuotes({"show", "show.cfg", std::to_string(record)});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, expected);
  EXPECT_FALSE(run.output.empty());
  EXPECT_TRUE(Snapshot() == before) << "show changed a file";
}

INSTANTIATE_TEST_SUITE_P(Records, ShowRecordTest,
                         ::testing::Values(RecordCase{"First", 1}, RecordCase{"Middle", 3},
                                           RecordCase{"Last", kRecords}),
                         [](const auto& row) { return std::string(row.param.name); });

// Without N, the record the counter selects, also when it has gone round
// the file: 9 on five records is record 4.
TEST(ShowTest, WithoutANumberDrawsTheRecordTheNextRunShows) {
  const std::string expected = RunsOutput(4);
  ScratchDirectory directory;
  WriteSetUp(" 9 \r\n");
  const auto before = Snapshot();
  const auto run = RunQuotes({"show", "show.cfg"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, expected);
  EXPECT_TRUE(Snapshot() == before) << "show changed a file";
}

TEST(ShowTest, MakesNoDisplayFile) {
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  unlink("bulletin.ans");
  unlink("bulletin.asc");
  const auto run = RunQuotes({"show", "show.cfg", "2"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_FALSE(FileExists("bulletin.ans"));
  EXPECT_FALSE(FileExists("bulletin.asc"));
}

// The names that the openat calls of `log` (strace output) open.
std::vector<std::string> OpenedNames(const std::string& log) {
  std::vector<std::string> names;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t call = line.find("openat(");
    if (call == std::string::npos) continue;
    const std::size_t start = line.find('"', call);
    const std::size_t end = start == std::string::npos ? start : line.find('"', start + 1);
    if (end != std::string::npos) names.push_back(line.substr(start + 1, end - start - 1));
  }
  return names;
}

// The display files' side is switched off, not pointed elsewhere: show
// opens the configuration, the quote file and the counter, and no display
// file nor any device in their place.
TEST(ShowTest, OpensNoDisplayFileAndNoDeviceForThem) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace)";
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  const std::string expected = RunsOutput(2);
  // LeakSanitizer cannot work in a process that is already traced.
  const auto run = RunCommandLine({"strace", "-f", "-o", "trace.log", "-e", "trace=openat,openat2,open,creat",
                                   testing::QuotesBinary(), "show", "show.cfg", "2"},
                                  {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, expected);
  const std::vector<std::string> opened = OpenedNames(ReadFile("trace.log"));
  const std::set<std::string> setUp{"show.cfg", "quotes.txt"};
  EXPECT_TRUE(std::set<std::string>(opened.begin(), opened.end()).contains("quotes.txt"));
  // N names the record: the counter is not read.
  for (const std::string& name : opened) {
    EXPECT_FALSE(name.starts_with("/dev/")) << name;
    EXPECT_TRUE(name.starts_with("/") || setUp.contains(name)) << name;
  }
}

// What show refuses, with its exit status and its whole standard error;
// nothing is drawn and no file changes.
struct RefusedCase {
  const char* name;
  std::string counter;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string errors;  // the standard error; for a usage error (2) its first line, the usage follows
};

class ShowRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ShowRefusedTest, DrawsNothing) {
  const RefusedCase& c = GetParam();
  ScratchDirectory directory;
  WriteSetUp(c.counter);
  if (c.counter.empty()) unlink("quote1.num");
  const auto before = Snapshot();
  const auto run = RunQuotes(c.arguments);
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(c.exitStatus == 2 ? run.errors.substr(0, run.errors.find('\n') + 1) : run.errors, c.errors);
  EXPECT_TRUE(Snapshot() == before) << "show changed a file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowRefusedTest,
    ::testing::Values(
        RefusedCase{"PastTheEnd", " 1 \r\n", {"show", "show.cfg", "6"}, 1,
                    "dictumix-quotes: quotes.txt: no record 6: the quote file holds 5 records\n"},
        RefusedCase{"NoCounterFile", "", {"show", "show.cfg"}, 1,
                    "quote1.num:1: cannot open the counter file: every run fails with \"File not found\"\n"},
        RefusedCase{"ACounterThatShowsNothing", " 0 \r\n", {"show", "show.cfg"}, 1,
                    "quote1.num:1: warning: the counter is 0: no quotation is shown and the counter stays 0; write 1 "
                    "into the file to start the rotation\n"},
        RefusedCase{"RecordZero", " 1 \r\n", {"show", "show.cfg", "0"}, 2,
                    "dictumix-quotes: show: N is a record number from 1 up, not 0\n"},
        RefusedCase{"NotANumber", " 1 \r\n", {"show", "show.cfg", "two"}, 2,
                    "dictumix-quotes: show: N is a record number from 1 up, not two\n"},
        RefusedCase{"NoConfig", " 1 \r\n", {"show"}, 2,
                    "dictumix-quotes: show: give CONFIG and at most one N\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A problem of the record shown is the run's too: show reports it as check
// does and draws nothing; a problem of another record does not stop it.
TEST(ShowTest, ARecordsProblemStopsOnlyThatRecord) {
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  WriteFile("quotes.txt", std::string(kQuotes) + "Six\xFE\xFE\xFE\xFE\xFE\xFE" + std::string(76, 'a') + "\r\n");
  auto run = RunQuotes({"show", "show.cfg", "6"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "quotes.txt:6: record 6: the attribution is 76 characters wide, at most 75 fit: the run showing it "
            "fails with \"Illegal function call\"\n");
  run = RunQuotes({"show", "show.cfg", "1"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_FALSE(run.output.empty());
}

// A record that cannot be read stops every run that passes over it: show
// refuses the records after it, not the ones before.
TEST(ShowTest, AnUnreadableRecordStopsTheRecordsAfterIt) {
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  WriteFile("quotes.txt", "One\r\n" + std::string(40000, 'x') + "\r\nThree\r\n");
  for (const char* record : {"2", "3"}) {
    SCOPED_TRACE(record);
    const auto run = RunQuotes({"show", "show.cfg", record});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "quotes.txt:2: record 2 cannot be read: the run reaching it fails with \"Illegal function call\"\n");
  }
  const auto run = RunQuotes({"show", "show.cfg", "1"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_FALSE(run.output.empty());
}

// N names the record, whatever the counter holds or whether it exists:
// show draws record N as a run whose counter selects it.
TEST(ShowTest, ANumberNeedsNoCounter) {
  const std::string expected = RunsOutput(3);
  for (const char* counter : {"", " 0 \r\n", "five\r\n", "40000\r\n", "2.5%\r\n"}) {
    SCOPED_TRACE(counter);
    ScratchDirectory directory;
    WriteSetUp(counter);
    if (*counter == '\0') unlink("quote1.num");
    const auto before = Snapshot();
    const auto run = RunQuotes({"show", "show.cfg", "3"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, expected);
    EXPECT_TRUE(Snapshot() == before) << "show changed a file";
  }
}

// A set-up that a run shows with warnings (or, for the last rows, one that
// check warns of and a run does not): the quote file, the configuration
// and the record N that show draws and the run's counter selects.
struct WarnedCase {
  const char* name;
  std::string quotes;
  int record = 2;
  std::string config = kConfig;
  bool runWarns = true;  // false: neither the run nor show says a word
};

void PrintTo(const WarnedCase& row, std::ostream* out) { *out << row.name; }

// kConfig with `from` replaced by `to`.
std::string ConfigWith(const std::string& from, const std::string& to) {
  std::string config = kConfig;
  config.replace(config.find(from), from.size(), to);
  return config;
}

// "One", `record` and "Three", record 2 between two plain ones.
std::string AsRecordTwo(const std::string& record) { return "One\r\n" + record + "\r\nThree\r\n"; }

// The lines of `errors` without the program's name that begins each
// ("dictumix: " or "dictumix-quotes: ").
std::string WithoutProgramName(const std::string& errors) {
  std::string lines;
  std::istringstream in(errors);
  std::string line;
  while (std::getline(in, line)) {
    for (const std::string_view name : {"dictumix: ", "dictumix-quotes: "}) {
      if (line.starts_with(name)) {
        line.erase(0, name.size());
        break;
      }
    }
    lines += line + '\n';
  }
  return lines;
}

class ShowWarnedTest : public ::testing::TestWithParam<WarnedCase> {
 protected:
  void WriteWarnedSetUp(const std::string& counter) const {
    WriteSetUp(counter);
    WriteFile("quotes.txt", GetParam().quotes);
    WriteFile("show.cfg", GetParam().config);
  }
};

// show N says what a run with the counter at N says on its standard error,
// line for line and in the same order, and draws the same bytes: the
// warnings come from the run's own code, not from check's copies. So does
// show without N when the counter is at N.
TEST_P(ShowWarnedTest, SaysWhatTheRunSaysAndDrawsItsBytes) {
  const WarnedCase& c = GetParam();
  dictumix::testing::RunResult run;
  {
    ScratchDirectory directory;
    WriteWarnedSetUp(std::to_string(c.record) + "\r\n");
    run = RunDictumix({"show.cfg"});
  }
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_EQ(run.errors.empty(), !c.runWarns) << run.errors;
  std::istringstream lines(run.errors);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find(": warning: "), std::string::npos) << line;
  }
  ScratchDirectory directory;
  WriteWarnedSetUp(" 1 \r\n");
  const auto before = Snapshot();
  const auto show = RunQuotes({"show", "show.cfg", std::to_string(c.record)});
  EXPECT_EQ(show.exitStatus, 0) << show.errors;
  EXPECT_EQ(WithoutProgramName(show.errors), WithoutProgramName(run.errors));
  EXPECT_EQ(show.output, run.output);
  EXPECT_TRUE(Snapshot() == before) << "show changed a file";
  // Without N, by the counter: the same.
  WriteFile("quote1.num", std::to_string(c.record) + "\r\n");
  const auto next = RunQuotes({"show", "show.cfg"});
  EXPECT_EQ(next.exitStatus, 0) << next.errors;
  EXPECT_EQ(WithoutProgramName(next.errors), WithoutProgramName(run.errors));
  EXPECT_EQ(next.output, run.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowWarnedTest,
    ::testing::Values(
        WarnedCase{"EightFields", AsRecordTwo("1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFE" "7\xFE" "8")},
        WarnedCase{"TextAfterEmptyEighthField", AsRecordTwo("1\xFE\xFE\xFE\xFE\xFE\xFE" "7\xFE\xFE" "9")},
        WarnedCase{"AQuotationLineWiderThan76",
                   AsRecordTwo("One\xFE" + std::string(77, 'w') + "\xFE\xFE\xFE\xFE\xFEMe")},
        WarnedCase{"TwoQuotationLinesTooWide",
                   AsRecordTwo(std::string(80, 'a') + "\xFE\xFE\xFE\xFE\xFE" + std::string(90, 'f') + "\xFEMe")},
        WarnedCase{"ABareLf", AsRecordTwo("First\nSecond\xFE\xFE\xFE\xFE\xFE\xFEMe")},
        WarnedCase{"AFortuneFile", "One\r\n%\nA fortune\n%\nAnother\n%\r\nThree\r\n"},
        WarnedCase{"AnEmptyRecord", AsRecordTwo("")},
        WarnedCase{"AWideSubtitle", AsRecordTwo("Two\xFE\xFE\xFE\xFE\xFE\xFEMe"),
                   2, ConfigWith("A quotation", std::string(80, 's'))},
        WarnedCase{"ABlankEndingTheDisplayFilesNames", AsRecordTwo("Two"), 2,
                   ConfigWith("bulletin.ans\r\nbulletin.asc", " bulletin.ans\r\nbulletin.asc ")},
        WarnedCase{"UTF8InTheConfiguration", AsRecordTwo("Two"), 2, ConfigWith("A quotation", "Caf\xC3\xA9")},
        WarnedCase{"ABareLfInTheConfiguration", AsRecordTwo("Two"), 2, ConfigWith("Before", "Be\nfore")},
        // Every stage warns: the order is the run's.
        WarnedCase{"EveryStageAtOnce",
                   AsRecordTwo("a\nb\xFE" + std::string(80, 'w') + "\xFE\xFE\xFE\xFE\xFEMe\xFEtoo"), 2,
                   ConfigWith("bulletin.asc\r\nquotes.txt\r\nBefore\r\nPress a key\r\nA quotation",
                              "bulletin.asc \r\nquotes.txt\r\nBe\nfore\r\nPress a key\r\n" + std::string(78, 's'))},
        // The record number of a warning is the record's, after a record
        // that spans two physical lines.
        WarnedCase{"AfterARecordOfTwoLines", "a\nb\r\n\r\nThree\r\n"},
        WarnedCase{"TheLastRecord", "One\r\nTwo\r\n" + std::string(79, 'z'), 3},
        // check warns of these; a run does not, and neither does show.
        WarnedCase{"UTF8InARecord", AsRecordTwo("Caf\xC3\xA9"), 2, kConfig, false},
        WarnedCase{"AnEmptyEighthField", AsRecordTwo("1\xFE\xFE\xFE\xFE\xFE\xFE" "7\xFE"), 2, kConfig, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Starts the built dictumix-quotes with `arguments` on the slave side of
// `pty` (all three standard streams) in a session of its own, with TERM
// set to xterm, as the pseudo-terminal starts the program.
pid_t SpawnQuotesOn(dictumix::testing::PseudoTerminal& pty, const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, pty.Slave(), fd);
  posix_spawnattr_t attributes;
  dictumix::testing::InitDefaultSignals(attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> argStrings{testing::QuotesBinary()};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : argStrings) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings{"TERM=xterm"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("TERM=") && !entry.starts_with("NO_COLOR=")) envStrings.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc == 0 ? pid : -1;
}

// On a terminal, show draws as the run draws there: the same bytes to the
// terminal, from the clear to the restoring.
TEST(ShowTest, OnATerminalDrawsAsTheRunDraws) {
  std::string runs;
  {
    ScratchDirectory directory;
    WriteSetUp(" 2 \r\n");
    dictumix::testing::PseudoTerminal pty(80, 25);
    const pid_t pid = pty.Spawn({"show.cfg"}, {"TERM=xterm"});
    pty.CloseSlave();
    runs = pty.ReadToEnd();
    EXPECT_EQ(dictumix::testing::WaitForProcess(pid), 0);
  }
  ScratchDirectory directory;
  WriteSetUp(" 1 \r\n");
  const auto before = Snapshot();
  dictumix::testing::PseudoTerminal pty(80, 25);
  const pid_t pid = SpawnQuotesOn(pty, {"show", "show.cfg", "2"});
  ASSERT_GT(pid, 0);
  pty.CloseSlave();
  const std::string shows = pty.ReadToEnd();
  EXPECT_EQ(dictumix::testing::WaitForProcess(pid), 0);
  EXPECT_TRUE(runs.find("\x1b[2J") != std::string::npos) << dictumix::testing::Escaped(runs);
  EXPECT_EQ(dictumix::testing::Escaped(shows), dictumix::testing::Escaped(runs));
  EXPECT_TRUE(Snapshot() == before) << "show changed a file";
}

}  // namespace
}  // namespace dictumix::quotes
