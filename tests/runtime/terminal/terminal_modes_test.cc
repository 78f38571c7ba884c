/*
 * Drives TerminalModes on a pseudo-terminal and compares the termios flags seen there with those
 * saved before raw mode. The tests go through entering, switching and leaving a raw mode,
 * suspending and resuming it around a stop, and handing typed keys back to the input. The rule
 * behind them is that leaving or suspending returns to the modes from before the first enter,
 * whichever raw modes came between. The last tests cover a descriptor that is no terminal, and
 * InBackground.
 */
#include "runtime/terminal/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::PseudoTerminal;

TEST(TerminalModesTest, EachRawModeSetsItsFlagsAndLeavingGivesTheStartModesBack) {
  struct ModeCase {
    const char* name;
    RawMode mode;
    bool lines;    // ICANON stays
    bool signals;  // ISIG and IXON stay
    cc_t minimum;  // VMIN without ICANON
  } cases[] = {
      {"the cursor query's answer", RawMode::kAnswer, false, true, 0},
      {"the key wait", RawMode::kKey, false, false, 1},
  };
  for (const ModeCase& c : cases) {
    PseudoTerminal pty{80, 25};
    // Taken before EnterRawMode, as the reference for what LeaveRawMode must bring back.
    const termios start = pty.Modes();
    TerminalModes modes(pty.Slave());
    EXPECT_FALSE(modes.InRawMode()) << c.name;
    ASSERT_TRUE(modes.EnterRawMode(c.mode)) << c.name;
    EXPECT_TRUE(modes.InRawMode()) << c.name;
    const termios raw = pty.Modes();
    EXPECT_EQ(raw.c_lflag & ECHO, 0u) << c.name;
    EXPECT_EQ((raw.c_lflag & ICANON) != 0, c.lines) << c.name;
    EXPECT_EQ((raw.c_lflag & ISIG) != 0, c.signals) << c.name;
    // IXON can stay just where the terminal had it at the start, so the expected value for kAnswer
    // depends on start; for kKey it is off in either case.
    EXPECT_EQ((raw.c_iflag & IXON) != 0, c.signals && (start.c_iflag & IXON) != 0) << c.name;
    // VMIN has a meaning just without ICANON; with it, some systems use the same slot of c_cc for
    // another control character.
    if (!c.lines) {
      EXPECT_EQ(raw.c_cc[VMIN], c.minimum) << c.name;
    }
    modes.LeaveRawMode();
    EXPECT_FALSE(modes.InRawMode()) << c.name;
    EXPECT_EQ(pty.Modes().c_lflag, start.c_lflag) << c.name;
    EXPECT_EQ(pty.Modes().c_iflag, start.c_iflag) << c.name;
  }
}

TEST(TerminalModesTest, LeavingTwiceOrWithoutEnteringChangesNothing) {
  PseudoTerminal pty{80, 25};
  TerminalModes modes(pty.Slave());
  modes.LeaveRawMode();
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kKey));
  modes.LeaveRawMode();
  // Changed behind the program's back: a second Leave must not undo it.
  termios changed = pty.Modes();
  changed.c_lflag &= static_cast<tcflag_t>(~ECHO);
  // Echo is now off while no raw mode is in force. If the second LeaveRawMode wrote the saved
  // modes again, ECHO would come back and the last check would fail.
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &changed), 0);
  modes.LeaveRawMode();
  EXPECT_EQ(pty.Modes().c_lflag & ECHO, 0u);
}

TEST(TerminalModesTest, ModesChangeFromOneRawModeToAnother) {
  PseudoTerminal pty{80, 25};
  const termios start = pty.Modes();
  TerminalModes modes(pty.Slave());
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kAnswer));
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kKey));
  // kAnswer leaves ISIG on, so finding it off shows that the second enter took effect without a
  // leave between.
  EXPECT_EQ(pty.Modes().c_lflag & ISIG, 0u);
  EXPECT_EQ(pty.Modes().c_lflag & ECHO, 0u);
  modes.LeaveRawMode();
  EXPECT_EQ(pty.Modes().c_lflag, start.c_lflag) << "the start modes, not the previous raw mode";
}

TEST(TerminalModesTest, AStopGivesTheStartModesAndTheContinueTheRawModeInForce) {
  PseudoTerminal pty{80, 25};
  const termios start = pty.Modes();
  TerminalModes modes(pty.Slave());
  modes.SuspendForStop();
  modes.ResumeAfterStop();
  EXPECT_EQ(pty.Modes().c_lflag, start.c_lflag) << "out of raw mode both change nothing";
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kAnswer));
  const termios raw = pty.Modes();
  modes.SuspendForStop();
  EXPECT_EQ(pty.Modes().c_lflag, start.c_lflag);
  // Suspending changes the terminal but not the state of the object, which is how ResumeAfterStop
  // knows what to set again.
  EXPECT_TRUE(modes.InRawMode()) << "still the run's mode, to take up again";
  modes.ResumeAfterStop();
  EXPECT_EQ(pty.Modes().c_lflag, raw.c_lflag);
  EXPECT_EQ(pty.Modes().c_cc[VMIN], raw.c_cc[VMIN]);
}

TEST(TerminalModesTest, KeysHandedBackAreReadNextInOrderAndNotEchoed) {
  PseudoTerminal pty{80, 25};
  TerminalModes modes(pty.Slave());
  if (!modes.CanHandBack()) GTEST_SKIP() << "this process may not put keys into a terminal it does not control";
  const termios start = pty.Modes();
  modes.HandBack("ls\x1b[A\n");
  EXPECT_EQ(pty.Modes().c_lflag, start.c_lflag);
  EXPECT_EQ(testing::Escaped(pty.ReadFor(0.05)), "") << "not shown a second time";
  // The newline and the escape sequence must come back as plain input bytes, behind "ls" and in
  // the order given.
  EXPECT_EQ(testing::Escaped(pty.PendingInput()), testing::Escaped("ls\x1b[A\n"));
}

TEST(TerminalModesTest, TheKeyWaitsModeDiscardsTheKeysTypedBeforeIt) {
  PseudoTerminal pty{80, 25};
  TerminalModes modes(pty.Slave());
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kAnswer));
  pty.Type("early");
  pollfd arrived{pty.Slave(), POLLIN, 0};
  // Waits until the typed bytes have reached the slave's input. Without this, kKey could be set
  // before they arrive, and "early" would then survive the discarding.
  ASSERT_EQ(poll(&arrived, 1, 5000), 1);
  ASSERT_TRUE(modes.EnterRawMode(RawMode::kKey));
  // Starts at -1, so a failing ioctl cannot pass for an empty input.
  int pending = -1;
  ioctl(pty.Slave(), FIONREAD, &pending);
  EXPECT_EQ(pending, 0);
  pty.Type("k");
  char key = 0;
  // VMIN is 1 in this mode, so the read blocks until the key has arrived.
  EXPECT_EQ(read(pty.Slave(), &key, 1), 1);
  EXPECT_EQ(key, 'k');
}

TEST(TerminalModesTest, AnInputThatIsNoTerminalNeverEntersRawMode) {
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  {
    // The inner block destroys modes before its descriptor is closed.
    TerminalModes modes(input);
    EXPECT_FALSE(modes.EnterRawMode(RawMode::kKey));
    EXPECT_FALSE(modes.InRawMode());
    EXPECT_FALSE(modes.CanHandBack());
  }
  close(input);
}

TEST(BackgroundTest, ATerminalThatControlsNoProcessHasNoBackground) {
  testing::PseudoTerminal pty(80, 25);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(InBackground(pty.Slave())) << "not this process's controlling terminal";
  EXPECT_FALSE(InBackground(null)) << "no terminal";
  close(null);
}

}  // namespace
}  // namespace dictumix
