#include "runtime/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "runtime/console/console.h"
#include "runtime/base/cp437.h"
#include "runtime/end/program_end.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Cup;
using testing::Escaped;
using testing::kCursorQuery;
using testing::kStart;
using testing::kTerminalRestore;
using testing::PseudoTerminal;
using testing::ScopedVariable;

// The real terminal layer on a pseudo-terminal of 80 by 25, as a user's
// xterm with colours.
class TerminalTest : public ::testing::Test {
 protected:
  // A terminal whose cursor-position query, once asked, is answered with
  // row, column, or left unanswered for a row of 0.
  std::unique_ptr<Terminal> Open(int row, int column) {
    if (row > 0) pty.AnswerCursorQuery(row, column);
    return std::make_unique<Terminal>(pty.Slave(), pty.Slave());
  }
  // A console drawn on `terminal`.
  static std::unique_ptr<Console> ConsoleOn(Terminal& terminal) {
    return std::make_unique<Console>(terminal.Setup(), terminal.ScreenDisplay(),
                                     &terminal.RedirectedOutput());
  }
  // The next bytes, as many as `expected` has.
  std::string Next(const std::string& expected) { return pty.Read(expected.size()); }

  ScopedVariable term{"TERM", "xterm"};
  ScopedVariable noColour{"NO_COLOR", nullptr};
  PseudoTerminal pty{80, 25};
};

TEST_F(TerminalTest, SetupTakesTheSizeAndTheDisplayTheCursorFromTheTerminal) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct SetupCase {
    const char* name;
    int columns, rows;    // as the terminal reports
    int answerRow, answerColumn;  // 0: no answer
    int width, height, row, column;
  } cases[] = {
      {"80 by 25, cursor on row 5", 80, 25, 5, 1, 80, 25, 5, 1},
      {"60 columns", 60, 25, 3, 10, 60, 25, 3, 10},
      {"no answer: the bottom row", 80, 25, 0, 0, 80, 25, 25, 1},
      {"no size: 80 by 25", 0, 0, 2, 1, 80, 25, 2, 1},
      {"wide and flat", 300, 1, 1, 290, 255, 2, 1, 255},
  };
  for (const SetupCase& c : cases) {
    pty.SetSize(c.columns, c.rows);
    std::unique_ptr<Terminal> terminal = Open(c.answerRow, c.answerColumn);
    const ConsoleSetup setup = terminal->Setup();
    EXPECT_EQ(setup.Width, c.width) << c.name;
    EXPECT_EQ(setup.Height, c.height) << c.name;
    EXPECT_FALSE(setup.OutputRedirected) << c.name;
    EXPECT_FALSE(setup.InputRedirected) << c.name;
    EXPECT_FALSE(setup.PlainOutput) << c.name;
    ASSERT_NE(terminal->ScreenDisplay(), nullptr) << c.name;
    // The query goes out only when the display is asked.
    EXPECT_TRUE(pty.Cooked()) << c.name;
    const std::optional<CursorPlace> start = terminal->ScreenDisplay()->StartCursor();
    ASSERT_TRUE(start.has_value()) << c.name;
    EXPECT_EQ(start->Row, c.row) << c.name;
    EXPECT_EQ(start->Column, c.column) << c.name;
    // An answer in time ends the query's raw mode at once; without one, echo
    // stays off so that a late answer cannot show, until Restore.
    EXPECT_EQ(pty.Cooked(), c.answerRow > 0) << c.name;
    // The late answer, which Restore takes out of the input.
    if (c.answerRow == 0) pty.Type("\x1b[9;9R");
    terminal->Restore();
    EXPECT_TRUE(pty.Cooked()) << c.name;
    EXPECT_EQ(Escaped(pty.ReadFor(0.05)), Escaped(kCursorQuery)) << c.name;
  }
}

TEST_F(TerminalTest, TheQueryWaitsOnlyForARunThatWritesBeforeItClears) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct FirstCase {
    const char* name;
    bool clearFirst;
  } cases[] = {{"a clear first: no query", true}, {"a write first: the query", false}};
  for (const FirstCase& c : cases) {
    // Only a query is answered: the answer comes at once.
    std::unique_ptr<Terminal> terminal = Open(c.clearFirst ? 0 : 3, 1);
    Console console(terminal->Setup(), terminal->ScreenDisplay(), &terminal->RedirectedOutput());
    if (c.clearFirst) console.ClearScreen();
    console.ConsoleWriteLine(Text("x"));
    EXPECT_EQ(console.State().CursorRow, c.clearFirst ? 2 : 4) << c.name;
    terminal->Restore();
    const std::string output = pty.ReadFor(0.05);
    EXPECT_EQ(output.find(kCursorQuery) != std::string::npos, !c.clearFirst) << c.name << ": " << Escaped(output);
    pty.StopAnswering();
  }
}

// Keys typed around the answer, before the run asks, while it waits and after
// the answer came, in time or late.
TEST_F(TerminalTest, KeysTypedAroundTheAnswerGoBackToTheInputAndTheAnswerNever) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct LateCase {
    const char* name;
    bool late;  // the answer comes after the start has stopped waiting
  } cases[] = {{"an answer in time", false}, {"a late answer", true}};
  for (const LateCase& c : cases) {
    PseudoTerminal own(80, 25);
    pty.StopAnswering();
    Terminal terminal(own.Slave(), own.Slave());
    if (!c.late) own.Type("ab\x1b[A");  // before the query: with an arrow key
    std::thread answerer([&] {
      own.ReadUntil(kCursorQuery);
      if (c.late) {
        own.Type("ab\x1b[A");  // typed while the start waits
      } else {
        own.Type("\x1b[7;1Rcd\n");
      }
    });
    const std::optional<CursorPlace> start = terminal.ScreenDisplay()->StartCursor();
    answerer.join();
    ASSERT_TRUE(start.has_value());
    if (!c.late) {
      EXPECT_EQ(start->Row, 7) << c.name;
    } else {
      EXPECT_EQ(start->Row, 25) << c.name << ": no answer in time, the bottom row";
      own.Type("\x1b[7;1Rcd\n");  // the answer once the start has stopped waiting
    }
    terminal.Restore();
    EXPECT_TRUE(own.Cooked()) << c.name;
    // What the shell reads next: the keys, in order, and nothing else.
    EXPECT_EQ(Escaped(own.PendingInput()), Escaped("ab\x1b[Acd\n")) << c.name;
    EXPECT_EQ(Escaped(own.ReadFor(0.05)), "") << c.name << ": nothing echoed";
  }
}

TEST_F(TerminalTest, RestorePutsTheTerminalBackOnce) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("a"));
  pty.Read(std::string(kCursorQuery).size() + std::string(kStart).size() + Cup(3, 1).size() +
           std::string("\x1b[0;96;44ma").size());
  terminal->Restore();
  EXPECT_EQ(Escaped(Next(kTerminalRestore)), Escaped(kTerminalRestore));
  terminal->Restore();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "") << "a second Restore sends nothing";
  EXPECT_TRUE(pty.Cooked());
}

TEST_F(TerminalTest, ATerminalNeverDrawnOnIsLeftAlone) {
  std::unique_ptr<Terminal> terminal = Open(0, 0);
  terminal->Restore();
  terminal.reset();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "");
}

TEST_F(TerminalTest, TheFailureEndReportsInDefaultColoursAndWaitsForAKey) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  ProgramEnd end(*console, terminal.get());
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("ab"));
  const std::string drawn = std::string(kCursorQuery) + kStart + Cup(3, 1) + "\x1b[0;96;44mab";
  EXPECT_EQ(Escaped(Next(drawn)), Escaped(drawn));

  // Keys typed before the wait are discarded as its mode is set: one key
  // typed once the mode shows is the key it waits for.
  std::thread typist([&] {
    if (pty.WaitForKeyWait()) pty.Type("k");
  });
  const int status = end.FailureEnd(RunTimeError(53, {0x1100, 0x0010}));
  typist.join();

  EXPECT_EQ(status, 53);
  // The terminal's own colours, the whole screen as the scroll region, the
  // cursor mark shown: then the report, the prompt and the restoring.
  const std::string expected = std::string("\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h") +
                               "\r\nFile not found in module DICTUM10 at address 1100:0010\r\n" +
                               "\r\nHit any key to return to system" + "\r\n" + kTerminalRestore;
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected));
  EXPECT_TRUE(pty.Cooked());
}

// The key waited for may be a sequence of bytes, and more of them than one
// read takes: none of it is left for the shell to read.
TEST_F(TerminalTest, NothingOfTheKeysSequenceIsLeftForTheShell) {
  struct KeyCase {
    const char* name;
    std::string key;
  } cases[] = {
      {"an arrow key", "\x1b[A"},
      {"a text pasted in its brackets", "\x1b[200~" + std::string(100, 'p') + "\x1b[201~"},
  };
  for (const KeyCase& c : cases) {
    PseudoTerminal own(80, 25);
    Terminal terminal(own.Slave(), own.Slave());
    std::thread typist([&] {
      if (own.WaitForKeyWait()) own.Type(c.key);
    });
    terminal.WaitForKey();
    typist.join();
    EXPECT_TRUE(own.Cooked()) << c.name;
    EXPECT_EQ(Escaped(own.PendingInput()), "") << c.name;
  }
}

TEST_F(TerminalTest, TheKeyWaitEndsWhenTheTerminalHangsUp) {
  std::unique_ptr<Terminal> terminal = Open(0, 0);
  std::thread waiting([&] { terminal->WaitForKey(); });
  const bool waited = pty.WaitForKeyWait();
  pty.CloseMaster();
  waiting.join();  // the wait returns instead of waiting for ever
  EXPECT_TRUE(waited) << "the hang-up came while the wait was waiting";
}

TEST_F(TerminalTest, NoColourKeepsGlyphsAndPlacesButSendsNoSgr) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct NoColourCase {
    const char* value;
    bool colours;
  } cases[] = {{"1", false}, {"", true}};
  for (const NoColourCase& c : cases) {
    ScopedVariable noColourSet("NO_COLOR", c.value);
    std::unique_ptr<Terminal> terminal = Open(3, 1);
    std::unique_ptr<Console> console = ConsoleOn(*terminal);
    console->SetColour(11, 1);
    console->ConsoleWrite(Text("\xc9\xcd"));
    const std::string sgr = c.colours ? "\x1b[0;96;44m" : "";
    const std::string expected = std::string(kCursorQuery) + kStart + Cup(3, 1) + sgr + "\u2554\u2550";
    EXPECT_EQ(Escaped(Next(expected)), Escaped(expected)) << "NO_COLOR=" << c.value;
    terminal->WriteReport("\r\nreport");
    const std::string report = std::string(c.colours ? "\x1b[0m" : "") + "\x1b" "7\x1b[r\x1b" "8\x1b[?25h\r\nreport";
    EXPECT_EQ(Escaped(Next(report)), Escaped(report)) << "NO_COLOR=" << c.value;
    terminal->Restore();
    const std::string restore = c.colours ? kTerminalRestore : "\x1b" "7\x1b[r\x1b" "8\x1b[?25h";
    EXPECT_EQ(Escaped(Next(restore)), Escaped(restore)) << "NO_COLOR=" << c.value;
  }
}

TEST_F(TerminalTest, ADumbTerminalGetsPlainLinesOfGlyphs) {
  ScopedVariable dumb("TERM", "dumb");
  Terminal terminal(pty.Slave(), pty.Slave());
  const ConsoleSetup setup = terminal.Setup();
  EXPECT_TRUE(setup.PlainOutput);
  EXPECT_FALSE(setup.OutputRedirected) << "the key prompt still treats it as the terminal";
  EXPECT_EQ(terminal.ScreenDisplay(), nullptr);
  Console console(setup, terminal.ScreenDisplay(), &terminal.RedirectedOutput());
  console.SetColour(11, 1);
  console.ClearScreen();
  console.ConsoleWriteLine(Text(std::string_view("\xc9\xcd\xbb \x1b[H\x07\t\0x\x0cy", 13)));
  const std::string expected = "\u2554\u2550\u2557 \u2190[H\a\tx\r\ny\r\n";
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected)) << "no query, no clearing, no colours";
  terminal.WriteReport("\r\nreport");
  terminal.Restore();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "\\x0D\\x0Areport");
}

class RedirectedTerminalTest : public ::testing::Test {
 protected:
  static int OpenOrDie(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path);
    return fd;
  }
  int input = OpenOrDie("/dev/null", O_RDONLY);
  ~RedirectedTerminalTest() override { close(input); }
};

TEST_F(RedirectedTerminalTest, APipeTakesEveryByteAsItIs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char bytes[65536];
    ssize_t n;
    while ((n = read(fds[0], bytes, sizeof bytes)) > 0) received.append(bytes, static_cast<std::size_t>(n));
  });
  {
    Terminal terminal(input, fds[1]);
    const ConsoleSetup setup = terminal.Setup();
    EXPECT_TRUE(setup.OutputRedirected);
    EXPECT_TRUE(setup.InputRedirected);
    EXPECT_EQ(setup.Width, 80);
    EXPECT_EQ(terminal.ScreenDisplay(), nullptr);
    Console console(setup, terminal.ScreenDisplay(), &terminal.RedirectedOutput());
    console.SetColour(11, 1);
    console.ConsoleWriteLine(Text("\xc9\x1b[m"));
    const std::string big(1 << 20, 'z');  // far more than a pipe holds at once
    terminal.RedirectedOutput().Write(big);
    terminal.WriteReport("\r\nreport\r\n");
    terminal.Restore();
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received.size(), 6u + (1u << 20) + 10u);
  EXPECT_EQ(Escaped(received.substr(0, 6)), Escaped("\xc9\x1b[m\r\n"));
  EXPECT_EQ(Escaped(received.substr(received.size() - 10)), "\\x0D\\x0Areport\\x0D\\x0A");
}

// The run goes on to complete its files; the failure waits for its end.
TEST_F(RedirectedTerminalTest, AnOutputThatRefusesBytesStopsTheConsoleAndKeepsTheFailure) {
  struct RefusingCase {
    const char* name;
    int number;
  } cases[] = {{"/dev/full", 61}, {"a pipe without a reader", 75}};
  for (const RefusingCase& c : cases) {
    int fds[2] = {-1, -1};
    int output;
    if (c.number == 61) {
      output = OpenOrDie("/dev/full", O_WRONLY);
    } else {
      ASSERT_EQ(pipe(fds), 0);
      close(fds[0]);
      output = fds[1];
    }
    Terminal terminal(input, output);
    Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
    EXPECT_EQ(terminal.OutputFailure(), nullptr) << c.name;
    EXPECT_NO_THROW(console.ConsoleWriteLine(Text("lost"))) << c.name;
    EXPECT_NO_THROW(console.ConsoleWriteLine(Text("not even tried"))) << c.name;
    const RunTimeError* failure = terminal.OutputFailure();
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->Number(), c.number) << c.name << ": the process is not ended by SIGPIPE either";
    EXPECT_EQ(failure->Where().segment, 0x1200) << c.name;
    terminal.WriteReport("the report cannot fail");
    close(output);
  }
}

// A child process draws on the pseudo-terminal and waits for a key; the
// parent sends it `signal`.
class TerminalSignalTest : public ::testing::TestWithParam<int> {
 protected:
  ScopedVariable term{"TERM", "xterm"};
  ScopedVariable noColour{"NO_COLOR", nullptr};
  PseudoTerminal pty{80, 25};
};

TEST_P(TerminalSignalTest, EndingSignalsPutTheTerminalBackFirst) {
  const int signal = GetParam();
  pty.AnswerCursorQuery(1, 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      Terminal terminal(pty.Slave(), pty.Slave());
      Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
      console.SetColour(14, 1);
      console.ConsoleWrite(Text("drawn"));
      terminal.WaitForKey();
    } catch (...) {
    }
    _exit(99);
  }
  // The cursor query's raw mode comes and goes first; then the drawing and
  // the key wait.
  std::string output = pty.ReadUntil("drawn");
  ASSERT_NE(output.find("drawn"), std::string::npos) << Escaped(output);
  ASSERT_TRUE(pty.WaitForKeyWait());
  kill(child, SIGINT);  // ignored while the program runs
  kill(child, SIGQUIT);
  kill(child, signal);
  EXPECT_EQ(testing::WaitForProcess(child), 128 + signal) << "ends by the signal's own action";
  output += pty.ReadUntil(kTerminalRestore);
  ASSERT_GE(output.size(), std::string(kTerminalRestore).size());
  EXPECT_EQ(Escaped(output.substr(output.size() - std::string(kTerminalRestore).size())), Escaped(kTerminalRestore))
      << Escaped(output);
  EXPECT_TRUE(pty.Cooked()) << "the key wait's raw mode is undone";
}

TEST_P(TerminalSignalTest, ASignalIgnoredAtStartStaysIgnored) {
  const int signal = GetParam();
  pty.AnswerCursorQuery(1, 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As under nohup: the program starts with the signal ignored.
    ::signal(signal, SIG_IGN);
    const int input = open("/dev/null", O_RDONLY);
    {
      Terminal terminal(input, pty.Slave());
      Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
      console.ConsoleWrite(Text("drawn"));
      raise(signal);  // delivered before raise returns, unless ignored
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      if (now.sa_handler != SIG_IGN) _exit(2);
    }
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    _exit(after.sa_handler == SIG_IGN ? 0 : 3);
  }
  EXPECT_EQ(testing::WaitForProcess(child), 0)
      << "128 + the signal: it ended the run; 2 or 3: it was not left ignored";
  const std::string output = pty.ReadUntil(kTerminalRestore);
  EXPECT_NE(output.find("drawn"), std::string::npos) << Escaped(output);
  EXPECT_TRUE(output.ends_with(kTerminalRestore)) << "the run ended normally: " << Escaped(output);
}

INSTANTIATE_TEST_SUITE_P(TermAndHangUp, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP));

// Forks a shell for `pty`: a session leader with the terminal as its
// controlling terminal (exit status 10 when it cannot become one), which
// forks `job` as a job in a process group of its own, then runs `shell`
// with the job's process id. Both end their process with _exit. The
// shell's process id, or -1.
pid_t StartShellWithJob(PseudoTerminal& pty, const std::function<void()>& job,
                        const std::function<void(pid_t)>& shell) {
  const pid_t session = fork();
  if (session != 0) return session;
  if (setsid() < 0 || ioctl(pty.Slave(), TIOCSCTTY, 0) != 0) _exit(10);
  const pid_t jobPid = fork();
  if (jobPid == 0) {
    setpgid(0, 0);
    job();
    _exit(0);
  }
  setpgid(jobPid, jobPid);
  shell(jobPid);
  _exit(0);
}

// A run in a background process group of the terminal that controls it.
TEST(TerminalBackgroundTest, ABackgroundRunNeitherWaitsForAKeyNorTouchesTheTerminal) {
  PseudoTerminal pty{80, 25};
  const termios before = pty.Modes();
  // The shell stays in the foreground; the run is a job beside it.
  const pid_t session = StartShellWithJob(
      pty,
      [&pty] {
        Terminal terminal(pty.Slave(), pty.Slave());
        terminal.WaitForKey();
        _exit(0);
      },
      [](pid_t job) {
        int status = 0;
        // A job that touches the terminal's modes or reads it is stopped.
        if (waitpid(job, &status, WUNTRACED) != job) _exit(11);
        if (WIFSTOPPED(status)) {
          kill(job, SIGKILL);
          waitpid(job, &status, 0);
          _exit(12);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 13);
      });
  ASSERT_GE(session, 0);
  EXPECT_EQ(testing::WaitForProcess(session), 0) << "12: the run was stopped as a background job";
  const termios after = pty.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the modes were not changed";
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "") << "no query, nothing drawn";
}

// Waits up to ten seconds until `pid` is in `state` or not any more.
bool WaitForState(pid_t pid, char state, bool in) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if ((testing::ProcessState(pid) == state) == in) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A run as a shell's foreground job on the pseudo-terminal, stopped by the
// user's Ctrl-Z while it draws and continued as by `fg`.
TEST(TerminalStopTest, AStopPutsTheTerminalBackAndTheContinueTakesTheDrawingUpAgain) {
  ScopedVariable term{"TERM", "xterm"};
  ScopedVariable noColour{"NO_COLOR", nullptr};
  PseudoTerminal pty{80, 25};
  int jobPid[2];
  int go[2];
  ASSERT_EQ(pipe(jobPid), 0);
  ASSERT_EQ(pipe(go), 0);
  // The run is the shell's job in the foreground.
  const pid_t session = StartShellWithJob(
      pty,
      [&pty, &go] {
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(20);  // the foreground is given
        Terminal terminal(pty.Slave(), pty.Slave());
        Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
        console.SetColour(14, 1);
        // Unanswered: the query's mode without echo stays while it draws.
        console.ConsoleWrite(Text("drawn"));
        if (read(go[0], &byte, 1) != 1) _exit(21);
        console.ConsoleWrite(Text("again"));
        terminal.Restore();
        _exit(0);
      },
      [&pty, &go, &jobPid](pid_t job) {
        tcsetpgrp(pty.Slave(), job);
        if (write(go[1], "g", 1) != 1) _exit(11);
        if (write(jobPid[1], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(12);
        int status = 0;
        if (waitpid(job, &status, 0) != job) _exit(13);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 14);
      });
  ASSERT_GE(session, 0);
  pid_t job = 0;
  ASSERT_EQ(read(jobPid[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  std::string output = pty.ReadUntil("drawn", 10);
  ASSERT_NE(output.find("drawn"), std::string::npos) << Escaped(output);
  ASSERT_TRUE(pty.WaitForRawMode());

  pty.Type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(WaitForState(job, 'T', true)) << "the job never stopped";
  EXPECT_EQ(Escaped(pty.ReadUntil(kTerminalRestore, 5)), Escaped(kTerminalRestore))
      << "colours, region and cursor mark put back";
  EXPECT_TRUE(pty.Cooked()) << "the shell gets echo and line editing";

  kill(job, SIGCONT);
  ASSERT_TRUE(WaitForState(job, 'T', false));
  EXPECT_TRUE(pty.WaitForRawMode()) << "the run's mode taken up again";
  ASSERT_EQ(write(go[1], "g", 1), 1);
  // The drawing goes on where it was: the cursor mark hidden, the region,
  // the cursor after "drawn" on the last text row, yellow on blue.
  const std::string resumed = std::string(kStart) + Cup(24, 6) + "\x1b[0;93;44m" + "again";
  EXPECT_EQ(Escaped(pty.ReadUntil("again", 10)), Escaped(resumed));
  pty.Type("\x1b[24;1R");  // the late answer, which the end takes out of the input
  EXPECT_EQ(Escaped(pty.ReadUntil(kTerminalRestore, 10)), Escaped(kTerminalRestore));
  EXPECT_EQ(testing::WaitForProcess(session), 0);
  EXPECT_TRUE(pty.Cooked());
  EXPECT_EQ(Escaped(pty.PendingInput()), "") << "the answer never reaches the shell";
  for (int fd : {jobPid[0], jobPid[1], go[0], go[1]}) close(fd);
}

}  // namespace
}  // namespace dictumix
