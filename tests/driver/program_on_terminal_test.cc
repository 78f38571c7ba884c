#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Cup;
using testing::Escaped;
using testing::kCursorQuery;
using testing::kStart;
using testing::kTerminalRestore;
using testing::PseudoTerminal;

// Whether `output` holds a byte ESC, or with `sgrOnly` an SGR sequence
// (ESC [ digits and semicolons m).
bool HasSequence(const std::string& output, bool sgrOnly) {
  for (std::size_t at = output.find('\x1b'); at != std::string::npos; at = output.find('\x1b', at + 1)) {
    if (!sgrOnly) return true;
    std::size_t i = at + 1;
    if (i >= output.size() || output[i] != '[') continue;
    for (++i; i < output.size() && (std::isdigit(static_cast<unsigned char>(output[i])) || output[i] == ';');) ++i;
    if (i < output.size() && output[i] == 'm') return true;
  }
  return false;
}

// The built program on a pseudo-terminal: where it draws, what it sends to
// plain and colourless terminals, and how it leaves the terminal at each end.
class ProgramOnTerminalTest : public ::testing::Test {
 protected:
  // Runs the program and reads all it writes; the exit status goes to `status`.
  std::string Run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, int answerRow, int& status) {
    if (answerRow > 0) pty.AnswerCursorQuery(answerRow, 1);
    const pid_t pid = pty.Spawn(arguments, environment);
    pty.CloseSlave();
    std::string output = pty.ReadToEnd();
    status = testing::WaitForProcess(pid);
    return output;
  }
  testing::ScratchDirectory directory;
  PseudoTerminal pty{80, 25};
};

TEST_F(ProgramOnTerminalTest, TheBannerIsDrawnBelowTheCursorAndTheTerminalPutBack) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  int status = -1;
  const std::string output = Run({}, {"TERM=xterm"}, 3, status);
  EXPECT_EQ(status, 0);
  const std::string start = std::string(kCursorQuery) + kStart + Cup(4, 1) + "\x1b[0mDICTUMIX.EXE  version 1.0" +
                            Cup(5, 1);
  EXPECT_EQ(Escaped(output.substr(0, start.size())), Escaped(start));
  // Eleven lines from row 3: the cursor ends on row 14, and the terminal
  // gets its cursor mark, whole scroll region and colours back.
  const std::string end = Cup(14, 1) + kTerminalRestore;
  ASSERT_GE(output.size(), end.size());
  EXPECT_EQ(Escaped(output.substr(output.size() - end.size())), Escaped(end));
  EXPECT_TRUE(pty.Cooked());
}

TEST_F(ProgramOnTerminalTest, WithoutAnAnswerTheBannerStartsOnTheLastTextRow) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  int status = -1;
  const std::string output = Run({}, {"TERM=xterm"}, 0, status);
  EXPECT_EQ(status, 0);
  const std::string start = std::string(kCursorQuery) + kStart + "\x1b[0m" + Cup(24, 1) + "\n";
  EXPECT_EQ(Escaped(output.substr(0, start.size())), Escaped(start));
  EXPECT_NE(output.find(Cup(24, 1) + "DICTUMIX.EXE  version 1.0"), std::string::npos)
      << Escaped(output);
  EXPECT_EQ(output.find("\x1b[25;"), std::string::npos) << "the bottom row is never written";
}

TEST_F(ProgramOnTerminalTest, ABulletinRunAsksNothingOfTheTerminal) {
  testing::WriteFile("run.cfg", "Left\r\nRight\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n"
                                "\r\nAfter\r\nSub\r\n");
  testing::WriteFile("quotes.txt", "One\xFE\xFE\xFE\xFE\xFE\xFE" "A\r\n");
  testing::WriteFile("quote1.num", " 1 \r\n");
  pty.Type("typed ahead");
  // The terminal holds the keys once it has echoed them.
  ASSERT_EQ(pty.ReadUntil("typed ahead"), "typed ahead");
  const pid_t pid = pty.Spawn({"run.cfg"}, {"TERM=xterm"});
  const std::string output = pty.ReadUntil(kTerminalRestore);
  EXPECT_EQ(testing::WaitForProcess(pid), 0);
  // The clear, with no query first.
  EXPECT_TRUE(output.starts_with(std::string(kStart) + "\x1b[0m\x1b[2J")) << Escaped(output.substr(0, 40));
  EXPECT_EQ(output.find(kCursorQuery), std::string::npos);
  EXPECT_EQ(pty.PendingInput(), "typed ahead");
}

TEST_F(ProgramOnTerminalTest, WithoutTheTerminalAsInputTheOutputsTerminalIsAsked) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct StreamCase {
    const char* name;
    bool writeOnly;  // the output is open for writing only: the terminal is opened by its name
  } cases[] = {{"output open for reading too", false}, {"output open for writing only", true}};
  for (const StreamCase& c : cases) {
    PseudoTerminal own(80, 25);
    own.AnswerCursorQuery(3, 1);
    const pid_t pid = own.Spawn({}, {"TERM=xterm"}, {.inputFromNull = true, .outputWriteOnly = c.writeOnly});
    own.CloseSlave();
    const std::string output = own.ReadToEnd();
    EXPECT_EQ(testing::WaitForProcess(pid), 0) << c.name;
    const std::string start = std::string(kCursorQuery) + kStart + Cup(4, 1) + "\x1b[0mDICTUMIX.EXE  version 1.0";
    EXPECT_EQ(Escaped(output.substr(0, start.size())), Escaped(start)) << c.name;
    EXPECT_TRUE(own.Cooked()) << c.name;
  }
}

TEST_F(ProgramOnTerminalTest, WhereKeysCannotBeHandedBackNothingIsAsked) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  // Not the program's controlling terminal, and no privilege: the system
  // lets it put no byte into the terminal's input.
  pty.Type("kept");
  ASSERT_EQ(pty.ReadUntil("kept"), "kept");
  const pid_t pid = pty.Spawn({}, {"TERM=xterm"}, {.unprivileged = true});
  const std::string output = pty.ReadUntil(kTerminalRestore);
  EXPECT_EQ(testing::WaitForProcess(pid), 0);
  EXPECT_EQ(output.find(kCursorQuery), std::string::npos) << Escaped(output);
  EXPECT_NE(output.find(Cup(24, 1) + "DICTUMIX.EXE"), std::string::npos) << "from the bottom row: " << Escaped(output);
  EXPECT_EQ(pty.PendingInput(), "kept");
}

// An answer that comes slowly, as over a congested line: nothing of it
// reaches the shell, and the keys typed before and after it do, in order.
TEST_F(ProgramOnTerminalTest, ASlowAnswerNeverReachesTheShell) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct SlowCase {
    const char* name;
    double delay;  // seconds from the query to the answer
    int firstRow;  // where the banner's first text line goes
  } cases[] = {{"half a second: still in time", 0.5, 4}, {"one and a half: late", 1.5, 24}};
  for (const SlowCase& c : cases) {
    PseudoTerminal own(80, 25);
    own.Type("before ");
    ASSERT_EQ(own.ReadUntil("before "), "before ") << c.name << ": echoed as typed";
    own.AnswerCursorQuery(3, 1, c.delay);
    const pid_t pid = own.Spawn({}, {"TERM=xterm"});
    const std::string output = own.ReadUntil(kTerminalRestore, 20);
    EXPECT_EQ(testing::WaitForProcess(pid), 0) << c.name;
    own.Type("after\n");
    const bool drawnThere = output.find(Cup(c.firstRow, 1) + "DICTUMIX.EXE") != std::string::npos ||
                            output.find(Cup(c.firstRow, 1) + "\x1b[0mDICTUMIX.EXE") != std::string::npos;
    EXPECT_TRUE(drawnThere) << c.name << ": " << Escaped(output);
    EXPECT_TRUE(output.starts_with(kCursorQuery)) << c.name << ": " << Escaped(output);
    EXPECT_TRUE(own.Cooked()) << c.name;
    EXPECT_EQ(Escaped(own.ReadFor(0.1)), Escaped("after\n")) << c.name << ": only the key typed after the run is echoed";
    EXPECT_EQ(Escaped(own.PendingInput()), Escaped("before after\n")) << c.name;
  }
}

TEST_F(ProgramOnTerminalTest, PlainAndColourlessTerminalsGetNoSuchSequences) {
  struct ConventionCase {
    const char* variable;
    bool sgrOnly;  // no SGR sequence; otherwise no ESC at all
    const char* present;
  } cases[] = {
      {"TERM=dumb", false, "\r\nDICTUMIX.EXE  version 1.0\r\n"},
      {"NO_COLOR=1", true, "DICTUMIX.EXE  version 1.0"},
  };
  for (const ConventionCase& c : cases) {
    PseudoTerminal own(80, 25);
    own.AnswerCursorQuery(3, 1);
    const pid_t pid = own.Spawn({}, {c.variable, std::string(c.variable).rfind("TERM", 0) == 0
                                                     ? "NO_COLOR="
                                                     : "TERM=xterm"});
    own.CloseSlave();
    const std::string output = own.ReadToEnd();
    EXPECT_EQ(testing::WaitForProcess(pid), 0) << c.variable;
    EXPECT_FALSE(HasSequence(output, c.sgrOnly)) << c.variable << ": " << Escaped(output);
    EXPECT_NE(output.find(c.present), std::string::npos) << c.variable << ": " << Escaped(output);
  }
}

TEST_F(ProgramOnTerminalTest, AFailureWaitsForAKeyAndEndsWithTheTerminalCooked) {
  const pid_t pid = pty.Spawn({"nosuch.cfg"}, {"TERM=xterm"});
  const std::string report = pty.ReadUntil("Hit any key to return to system");
  EXPECT_NE(report.find("\x1b[0m\r\nFile not found in module DICTUM10 at address "), std::string::npos)
      << Escaped(report);
  // Keys typed before the wait are discarded as its mode is set: one key
  // typed once the mode shows is the key it waits for.
  ASSERT_TRUE(pty.WaitForKeyWait());
  pty.Type("k");
  EXPECT_EQ(testing::WaitForProcess(pid), 53);
  EXPECT_TRUE(pty.Cooked());
}

// Whether a failure ends with the key prompt: only where both standard
// streams are the terminal, for only there can the user's key come from it.
TEST_F(ProgramOnTerminalTest, TheKeyPromptFollowsAFailureOnlyWhereBothStreamsAreTheTerminal) {
  struct PromptCase {
    const char* name;
    PseudoTerminal::Streams streams;
    bool prompt;
  } cases[] = {
      {"both streams the terminal", {}, true},
      {"the input from /dev/null", {.inputFromNull = true}, false},
      {"the input from /dev/null, the output open for writing only", {.inputFromNull = true, .outputWriteOnly = true},
       false},
  };
  const std::string report = "\r\nFile not found in module DICTUM10 at address 1100:0010\r\n";
  const std::string diagnostic =
      "dictumix: nosuch.cfg: No such file or directory (the configuration file named on the command line; looked "
      "for in the current directory, " + std::filesystem::current_path().string() + ")\n";
  for (const PromptCase& c : cases) {
    PseudoTerminal own(80, 25);
    const pid_t pid = own.Spawn({"nosuch.cfg"}, {"TERM=xterm"}, c.streams);
    own.CloseSlave();
    std::string output;
    if (c.prompt) {
      output = own.ReadUntil("Hit any key to return to system");
      ASSERT_TRUE(own.WaitForKeyWait()) << c.name;
      own.Type("k");
    }
    output += own.ReadToEnd();
    EXPECT_EQ(testing::WaitForProcess(pid), 53) << c.name << ": the run ends without a key";
    const std::string prompt = c.prompt ? "\r\nHit any key to return to system\r\n" : "";
    // The standard error is the terminal too: the diagnostic comes last.
    EXPECT_EQ(Escaped(output), Escaped("\x1b[0m" + report + prompt + diagnostic)) << c.name;
    EXPECT_TRUE(own.Cooked()) << c.name;
  }
}

TEST_F(ProgramOnTerminalTest, SigtermAtTheKeyPromptPutsTheTerminalBack) {
  const pid_t pid = pty.Spawn({"nosuch.cfg"}, {"TERM=xterm"});
  pty.ReadUntil("Hit any key to return to system");
  ASSERT_TRUE(pty.WaitForRawMode());
  kill(pid, SIGTERM);
  EXPECT_EQ(testing::WaitForProcess(pid), 128 + SIGTERM);
  EXPECT_TRUE(pty.Cooked());
}

}  // namespace
}  // namespace dictumix
