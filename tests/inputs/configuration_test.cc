/*
 * Checks how the configuration's lines become the run's settings and what is left on disk when the
 * run files cannot be opened. Some tests work in process: they put the configuration's name in an
 * InputRun's state, call ReadConfiguration, which fills the names and lines there, and then
 * OpenRunFiles, which works from that state. The others run the whole program and judge it by exit
 * status, output and files. Each test or case first makes a ScratchDirectory and writes its inputs
 * there under relative names, so that no case sees the files of another.
 */
#include "inputs/configuration.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inputs/rotation_counter.h"
#include "tests/inputs/input_runs.h"
#include "tests/support/raised_failure.h"
#include "tests/support/file_reads.h"

namespace dictumix::testing {
namespace {

// Put in the display files before a run that must fail: a run that emptied or rewrote one of them
// would no longer leave these bytes.
constexpr char kOld[] = "old contents\r\n";
// The counter before a run. A complete run over two quotations turns it into 2, so finding these
// bytes again shows that the run failed before it moved the counter on.
constexpr char kCounter[] = " 1 \r\n";

TEST(ReadConfigurationTest, ReadsTenLinesAndNumbersTheRunFiles) {
  ScratchDirectory directory;
  WriteFile(kConfigName, ConfigText({"Left", "Right", kAnsiName, kPlainName, kQuoteName, "Before", "After",
                                     "Sub title", "nine", "ten", "eleven is never read"}));
  WriteFile(kQuoteName, QuoteText({"A"}));
  WriteFile(kCounterFileName, kCounter);
  InputRun run;
  run.state.ConfigName = Text(kConfigName);
  ReadConfiguration(run.state);
  // Entry 0 is a filler: configuration lines count from 1, so the index here is the line number.
  const char* const expected[] = {"", "Left", "Right", kAnsiName, kPlainName, kQuoteName,
                                  "Before", "After", "Sub title", "nine", "ten"};
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(run.state.ConfigLines[i], Text(expected[i])) << "line " << i;
  EXPECT_EQ(run.state.AnsiName, Text(kAnsiName));
  EXPECT_EQ(run.state.PlainName, Text(kPlainName));
  EXPECT_EQ(run.state.QuoteName, Text(kQuoteName));
  EXPECT_EQ(run.state.PreFrameLine, Text("Before"));
  EXPECT_EQ(run.state.PostFrameLine, Text("After"));
  EXPECT_EQ(run.state.Subtitle, Text("Sub title"));
  EXPECT_EQ(run.state.ConfigFile, 1);
  // Must follow ReadConfiguration, which sets the names in the state. The configuration file still
  // holds number 1, so the four run files get 2 to 5.
  OpenRunFiles(run.state);
  EXPECT_EQ(run.state.AnsiFile, 2);
  EXPECT_EQ(run.state.PlainFile, 3);
  EXPECT_EQ(run.state.QuoteFile, 4);
  EXPECT_EQ(run.state.CounterFile, 5);
  // The configuration file stays open, and is not read past line 10.
  EXPECT_TRUE(testing::NumberInUse(run.files, 1));
  EXPECT_EQ(ReadLineOf(run.files, run.state.ConfigFile), Text("eleven is never read"));
}

struct LinesCase {
  const char* name;
  std::string config;
  // A vector shorter than ten stands for lines that must come out empty, so a case lists only what
  // its text holds.
  std::vector<std::string> lines;  // entries 1 to 10
};

TEST(ReadConfigurationTest, LeavesMissingLinesEmpty) {
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"two lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines in between", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"LF alone ends no line", "one\nbulletin.ans\nbulletin.asc\n", {"one\nbulletin.ans\nbulletin.asc\n"}},
      {"byte 26 ends the file", "one\r\n\x1Atwo\r\n", {"one"}},
  };
  for (const LinesCase& c : cases) {
    ScratchDirectory directory;
    WriteFile(kConfigName, c.config);
    InputRun run;
    run.state.ConfigName = Text(kConfigName);
    ReadConfiguration(run.state);
    for (std::size_t i = 1; i <= 10; ++i) {
      // The vector counts from 0 and the configuration from 1. For "two lines", i = 2 takes entry
      // 1, "two", while i = 3 to 10 lie past its end and expect an empty line.
      const std::string expected = i <= c.lines.size() ? c.lines[i - 1] : "";
      EXPECT_EQ(Escaped(run.state.ConfigLines[i].Bytes()), Escaped(expected)) << c.name << ", line " << i;
    }
  }
}

// What a failed run must have left of one file: what it held before (no
// file where there was none, a display file opened before the failure
// included), or no file.
enum class Left { kUntouched, kAbsent };

// One setup that must stop the run. The failure number is also the exit status expected of the
// program, and the message is the report's text for that number.
struct ConfigFailureCase {
  const char* name;
  std::optional<std::string> config;  // none: no configuration file
  bool counterFile;                   // quote1.num exists, holding kCounter
  std::vector<std::string> directories;
  int failure;
  const char* message;
  // The files to look at after the run. A name may be listed although no such file exists
  // beforehand; kUntouched then means that it must still not exist.
  std::vector<std::pair<std::string, Left>> files;
};


// The output is the failure report of `message` and nothing else.
void ExpectReport(const std::string& output, const char* message, const char* name) {
  EXPECT_TRUE(EndsWithFailureReport(output, message)) << name;
  // The search starts at offset 2, so a line end in the first two bytes does not count. The next
  // one must be the last two bytes: in a 7-byte output of CR LF, "abc", CR LF it is found at 5,
  // which is 7 - 2. A second line of output would give an earlier position and fail.
  EXPECT_EQ(output.find("\r\n", 2), output.size() - 2) << name << ": more than the report: " << Escaped(output);
}

TEST(RunFilesTest, ConfigurationFailuresLeaveTheFilesAsExpected) {
  const std::string five = ConfigText({"L", "R", kAnsiName, kPlainName, kQuoteName});
  const ConfigFailureCase cases[] = {
      {"no configuration file", std::nullopt, true, {}, 53, "File not found",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"empty configuration", "", true, {}, 52, "Bad file name or number",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"three lines: no plain file name", ConfigText({"L", "R", kAnsiName}), true, {}, 52, "Bad file name or number",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}}},
      {"four lines: no quote file name", ConfigText({"L", "R", kAnsiName, kPlainName}), true, {}, 52,
       "Bad file name or number", {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}}},
      {"lines ended by LF alone", "L\nR\nbulletin.ans\nbulletin.asc\nquotes.txt\n", true, {}, 52,
       "Bad file name or number", {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}}},
      {"ANSI file is the configuration file", ConfigText({"L", "R", kConfigName, kPlainName, kQuoteName}), true, {},
       55, "File already open", {{kConfigName, Left::kUntouched}, {kPlainName, Left::kUntouched}}},
      {"plain file is the ANSI file", ConfigText({"L", "R", kAnsiName, kAnsiName, kQuoteName}), true, {}, 55,
       "File already open", {{kAnsiName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"plain file is the configuration file", ConfigText({"L", "R", kAnsiName, kConfigName, kQuoteName}), true, {},
       55, "File already open", {{kAnsiName, Left::kUntouched}, {kConfigName, Left::kUntouched}}},
      {"quote file missing", ConfigText({"L", "R", kAnsiName, kPlainName, "absent.txt"}), true, {}, 53,
       "File not found",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"counter file missing", five, false, {}, 53, "File not found",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}, {kCounterFileName, Left::kAbsent}}},
      {"ANSI file in a missing directory", ConfigText({"L", "R", "nowhere/b.ans", kPlainName, kQuoteName}), true, {},
       76, "Path not found", {{kPlainName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"plain file is a directory", ConfigText({"L", "R", kAnsiName, "folder", kQuoteName}), true, {"folder"}, 75,
       "Path/File access error", {{kAnsiName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"quote file is the counter file", ConfigText({"L", "R", kAnsiName, kPlainName, kCounterFileName}), true, {},
       55, "File already open",
       {{kAnsiName, Left::kUntouched}, {kPlainName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"ANSI file is the quote file", ConfigText({"L", "R", kQuoteName, kPlainName, kQuoteName}), true, {}, 55,
       "File already open", {{kQuoteName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"plain file is the quote file", ConfigText({"L", "R", kAnsiName, kQuoteName, kQuoteName}), true, {}, 55,
       "File already open", {{kQuoteName, Left::kUntouched}, {kCounterFileName, Left::kUntouched}}},
      {"ANSI file is the counter file", ConfigText({"L", "R", kCounterFileName, kPlainName, kQuoteName}), true, {},
       55, "File already open", {{kCounterFileName, Left::kUntouched}, {kPlainName, Left::kUntouched}}},
  };
  for (const ConfigFailureCase& c : cases) {
    // Once over a directory without display files (nothing may be
    // created), once over display files with old contents (which must
    // stay).
    for (bool displayFilesExist : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (displayFilesExist ? ", display files exist" : ", no display files"));
      ScratchDirectory directory;
      if (c.config) WriteFile(kConfigName, *c.config);
      WriteFile(kQuoteName, QuoteText({"A", "B"}));
      if (c.counterFile) WriteFile(kCounterFileName, kCounter);
      for (const std::string& folder : c.directories) std::filesystem::create_directory(folder);
      if (displayFilesExist) {
        WriteFile(kAnsiName, kOld);
        WriteFile(kPlainName, kOld);
      }
      // The state of the listed files just before the run, in the order of c.files, so that the
      // loop after the run can pair them by index. A missing file is recorded as "(absent)": if
      // the run created it, even empty, the comparison would fail.
      std::vector<std::pair<std::string, std::string>> before;
      for (const auto& [name, left] : c.files) {
        before.emplace_back(name, FileExists(name) ? ReadFile(name) : std::string("(absent)"));
      }
      const RunResult result = RunDictumix({kConfigName});
      EXPECT_EQ(result.exitStatus, c.failure);
      ExpectReport(result.output, c.message, c.name);
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        const auto& [name, left] = c.files[i];
        const std::string now = FileExists(name) ? ReadFile(name) : std::string("(absent)");
        switch (left) {
          case Left::kUntouched:
            EXPECT_EQ(Escaped(now), Escaped(before[i].second)) << name;
            break;
          // Used for the missing counter file: the run must report it and not make a new one.
          case Left::kAbsent:
            EXPECT_FALSE(FileExists(name)) << name;
            break;
        }
      }
    }
  }
}

// The standard output is looked at before the first file is opened for
// writing (which would make a missing display file) and before the
// counter's lock is taken.
TEST(RunFilesTest, AStandardOutputThatIsARunFileIsRefusedBeforeAnyOpen) {
  struct OutputCase {
    const char* name;
    const char* output;  // the file the standard output is
    // The error number OpenRunFiles must raise, or 0 when it must raise nothing.
    int failure;
  } cases[] = {
      {"the quote file", kQuoteName, 55},
      {"the counter file", kCounterFileName, 55},
      {"a file of no concern to the run", "console.txt", 0},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    WriteFile(kConfigName, StandardConfig());
    WriteFile(kQuoteName, QuoteText({"A"}));
    WriteFile(kCounterFileName, kCounter);
    WriteFile("console.txt", "");
    InputRun run;
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat output {};
    // The file must exist by now, which is why console.txt is written above even though it stays
    // empty.
    ASSERT_EQ(stat(c.output, &output), 0);
    // Only the state is told which file the output is; the test's own standard output is not
    // redirected.
    run.state.StandardOutputFile = output;
    run.state.ConfigName = Text(kConfigName);
    ReadConfiguration(run.state);
    const std::optional<RunTimeError> raised = Raised([&] { OpenRunFiles(run.state); });
    EXPECT_EQ(raised ? raised->Number() : 0, c.failure);
    // Without a failure there is no error to inspect, and the checks below describe a refused run
    // only.
    if (c.failure == 0) continue;
    EXPECT_EQ(raised->Where().offset, 0x0110);
    EXPECT_EQ(run.files.FreeFileNumber(), 2) << "only the configuration file is open";
    EXPECT_EQ(run.state.CounterLock, -1);
    EXPECT_FALSE(FileExists(kAnsiName));
    EXPECT_FALSE(FileExists(kPlainName));
  }
}

TEST(RunFilesTest, AReadOnlyDisplayFileIsRefused) {
  // Root is needed to start the program as another user, and root itself would not be held back by
  // the file's mode.
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  // The unprivileged user must reach the files, but not write the ANSI file.
  ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
  WriteFile(kConfigName, StandardConfig());
  WriteFile(kQuoteName, QuoteText({"A"}));
  WriteFile(kCounterFileName, kCounter);
  WriteFile(kAnsiName, kOld);
  // Set after the contents are written; mode 0444 takes the write permission from everyone, the
  // owner included.
  ASSERT_EQ(chmod(kAnsiName, 0444), 0);
  const RunResult result = RunDictumixUnprivileged({kConfigName});
  EXPECT_EQ(result.exitStatus, 75);
  ExpectReport(result.output, "Path/File access error", "read-only ANSI file");
  EXPECT_EQ(ReadFile(kAnsiName), kOld);
  // The refusal of the ANSI file must not leave a new plain file behind.
  EXPECT_FALSE(FileExists(kPlainName));
  EXPECT_EQ(ReadFile(kCounterFileName), kCounter);
}

TEST(RunFilesTest, FiveLinesAreEnoughForARun) {
  ScratchDirectory directory;
  WriteFile(kConfigName, ConfigText({"L", "R", kAnsiName, kPlainName, kQuoteName}));
  WriteFile(kQuoteName, QuoteText({"A", "B"}));
  WriteFile(kCounterFileName, kCounter);
  const RunResult result = RunDictumix({kConfigName});
  EXPECT_EQ(result.exitStatus, 0) << Escaped(result.output);
  // The step from 1 to 2 shows that the run went through to the counter's update.
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
  // The empty lines 6 and 7 go before and after the frame.
  const std::string plain = ReadFile(kPlainName);
  EXPECT_EQ(plain.substr(0, 2), "\r\n") << Escaped(plain);
  // With fewer than four bytes the subtraction below would wrap around and substr would throw.
  ASSERT_GE(plain.size(), 4u);
  EXPECT_EQ(plain.substr(plain.size() - 4), "\r\n\r\n") << Escaped(plain);
}

}  // namespace
}  // namespace dictumix::testing
