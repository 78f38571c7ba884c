// The standard output as the run treats it: never one of the run's own
// files, and when it fails, its failure comes after the files are
// complete.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

const std::string kConfig =
    "Thought for the day\r\nMain board\r\nb.ans\r\nb.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nA subtitle\r\n";
const std::string kQuotes = "First\xFE\xFE\xFE\xFE\xFE\xFEOne\r\nSecond\xFEline\xFE\xFE\xFE\xFE\xFETwo\r\n";
const std::string kOldBulletin = "the bulletin of an earlier run\r\n";

// Every file of the current directory with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    files[name] = ReadFile(name);
  }
  return files;
}

// The set-up of every case: configuration, quote file and counter, and the
// plain file of an earlier run; the ANSI file does not exist yet.
void LayOut(const std::string& quotes = kQuotes) {
  WriteFile("bbs.cfg", kConfig);
  WriteFile("quotes.txt", quotes);
  WriteFile("quote1.num", " 1 \r\n");
  WriteFile("b.asc", kOldBulletin);
}

// Runs the program on bbs.cfg through sh, with the redirection
// `redirection` of its standard output.
RunResult RunRedirected(const std::string& redirection) {
  return RunCommandLine({"sh", "-c", "exec \"$0\" bbs.cfg " + redirection, DICTUMIX_BINARY});
}

TEST(StandardOutputTest, AStandardOutputThatIsOneOfTheRunsFilesFailsBeforeAnythingIsWritten) {
  struct OutputCase {
    const char* name;
    const char* redirection;
    const char* prepare;  // shell commands run before, or ""
    std::string diagnostic;
  } kCases[] = {
      {"appended to the quote file", ">> quotes.txt", "",
       "the quote file named in bbs.cfg line 5 (quotes.txt)"},
      {"appended to the counter file", ">> quote1.num", "",
       "the counter file in the current directory (quote1.num)"},
      {"appended to the plain file", ">> b.asc", "", "the plain file named in bbs.cfg line 4 (b.asc)"},
      {"appended to the configuration file", ">> bbs.cfg", "",
       "the configuration file named on the command line (bbs.cfg)"},
      {"into a hard link to the quote file", ">> quotes.link", "ln quotes.txt quotes.link",
       "the quote file named in bbs.cfg line 5 (quotes.txt)"},
      {"into a symbolic link to the counter file", ">> counter.link", "ln -s quote1.num counter.link",
       "the counter file in the current directory (quote1.num)"},
  };
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    LayOut();
    ASSERT_EQ(RunCommandLine({"sh", "-c", std::string(c.prepare) + "\n:"}).exitStatus, 0);
    const std::map<std::string, std::string> before = Snapshot();
    const RunResult result = RunRedirected(c.redirection);
    EXPECT_EQ(result.exitStatus, 55);
    EXPECT_EQ(Escaped(result.errors), Escaped("dictumix: standard output: the standard output is " +
                                              c.diagnostic + "\n"));
    // No byte of the report, no display file made, the counter as it was.
    const std::map<std::string, std::string> after = Snapshot();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(Escaped(after.count(name) ? after.at(name) : "(gone)"), Escaped(bytes)) << name;
    }
  }
}

TEST(StandardOutputTest, AStandardOutputThatIsNoneOfTheRunsFilesTakesTheConsolesText) {
  struct SoundCase {
    const char* name;
    std::string config;
    const char* redirection;
    const char* captured;  // the file that receives the console's text, or ""
  } kCases[] = {
      // As from cron: the board does not want the ANSI file, nor the console.
      {"/dev/null as the standard output and as the ANSI file",
       "L\r\nR\r\n/dev/null\r\nb.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nA subtitle\r\n", ">/dev/null", ""},
      {"another regular file", kConfig, "> console.txt", "console.txt"},
  };
  for (const SoundCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    LayOut();
    WriteFile("bbs.cfg", c.config);
    const RunResult result = RunRedirected(c.redirection);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Escaped(result.errors), "");
    EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
    EXPECT_EQ(ReadFile("b.asc").substr(0, 8), "Before\r\n");
    if (*c.captured != '\0') {
      EXPECT_EQ(ReadFile(c.captured).substr(0, 2), "\xC9\xCD") << "the top border";
      EXPECT_EQ(ReadFile(c.captured).size(), 8u * 81u) << "the box of one quotation line";
    }
  }
}

// The write end of a pipe whose read end is closed, under a descriptor
// number from 3 to 9 that a shell can name, inherited by the commands the
// test starts: every write into it fails with EPIPE.
class ReaderlessPipe {
 public:
  ReaderlessPipe() {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) ADD_FAILURE() << "pipe";
    close(ends[0]);
    fd_ = fcntl(ends[1], F_DUPFD, 3);
    close(ends[1]);
  }
  ~ReaderlessPipe() { close(fd_); }
  ReaderlessPipe(const ReaderlessPipe&) = delete;
  ReaderlessPipe& operator=(const ReaderlessPipe&) = delete;

  // The redirection of a standard output into it.
  std::string Redirection() const { return ">&" + std::to_string(fd_); }
  // True when a shell can name it.
  bool Nameable() const { return fd_ >= 3 && fd_ <= 9; }

 private:
  int fd_ = -1;
};

// The display files of a complete run of the set-up.
struct CompleteRun {
  std::string ansi;
  std::string plain;
  explicit CompleteRun(const std::string& quotes) {
    ScratchDirectory reference;
    LayOut(quotes);
    const RunResult result = RunDictumix({"bbs.cfg"});
    EXPECT_EQ(result.exitStatus, 0) << Escaped(result.errors);
    ansi = ReadFile("b.ans");
    plain = ReadFile("b.asc");
  }
};

TEST(StandardOutputTest, AConsoleThatFailsStopsWhileTheRunCompletesItsFilesAndThenEndsWithItsFailure) {
  const std::string kBrokenPipe = "dictumix: standard output: Broken pipe (writing the console's text)\n";
  const std::string kTooWide = "Quote\xFE\xFE\xFE\xFE\xFE\xFE" + std::string(80, 'z') + "\r\n";
  struct ConsoleCase {
    const char* name;
    bool closedPipe;  // the standard output is a pipe nobody reads, else /dev/full
    std::string quotes;
    int exitStatus;
    bool complete;  // the display files hold the new bulletin, else they are as they were
    std::string errors;
  } kCases[] = {
      {"a closed pipe", true, kQuotes, 75, true, kBrokenPipe},
      {"a full disk", false, kQuotes, 61, true,
       "dictumix: standard output: No space left on device (writing the console's text)\n"},
      // A failure of the run's own comes first; its files stay as they were.
      {"a closed pipe and an attribution too wide", true, kTooWide, 5, false,
       "dictumix: quotes.txt:1: the attribution is 80 characters wide; at most 75 fit\n" + kBrokenPipe},
  };
  for (const ConsoleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const CompleteRun reference(kQuotes);
    ASSERT_EQ(reference.plain.size(), 571u + 81u + 6u + 5u);
    ScratchDirectory directory;
    LayOut(c.quotes);
    const ReaderlessPipe pipe;
    ASSERT_TRUE(pipe.Nameable());
    const RunResult result = RunRedirected(c.closedPipe ? pipe.Redirection() : ">/dev/full");
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(Escaped(result.errors), Escaped(c.errors));
    EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n") << "the counter advanced once";
    if (c.complete) {
      EXPECT_EQ(Escaped(ReadFile("b.ans")), Escaped(reference.ansi));
      EXPECT_EQ(Escaped(ReadFile("b.asc")), Escaped(reference.plain));
    } else {
      EXPECT_EQ(Escaped(ReadFile("b.ans")), "") << "made empty by its opening, never written";
      EXPECT_EQ(Escaped(ReadFile("b.asc")), Escaped(kOldBulletin));
    }
  }
}

}  // namespace
}  // namespace dictumix::testing
