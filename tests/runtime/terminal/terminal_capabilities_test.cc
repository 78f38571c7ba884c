/*
 * Checks what is detected about the terminal from two descriptors, input and output, and from the
 * environment. A pseudo terminal stands on one side or both, with a pipe or /dev/null as the side
 * that is no terminal. One test varies TERM and NO_COLOR, the other the size that the terminal
 * reports.
 */
#include "runtime/terminal/terminal_capabilities.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_variable.h"

namespace dictumix {
namespace {

using testing::PseudoTerminal;
using testing::ScopedVariable;

TEST(TerminalCapabilitiesTest, TermAndNoColourDecideThePlainLinesAndTheColours) {
  PseudoTerminal pty(80, 25);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // Plain lines and colours are decided apart: TERM=dumb makes the output plain only if it is a
  // terminal and leaves the colours on, while NO_COLOR turns them off only if it is not empty. A
  // null pointer stands for an unset variable.
  struct ConventionCase {
    const char* name;
    const char* term;
    const char* noColour;
    bool outputTerminal;
    bool plain, colour;
  } cases[] = {
      {"xterm, NO_COLOR unset", "xterm", nullptr, true, false, true},
      {"NO_COLOR empty keeps the colours", "xterm", "", true, false, true},
      {"NO_COLOR set", "xterm", "1", true, false, false},
      {"TERM=dumb", "dumb", nullptr, true, true, true},
      {"TERM unset", nullptr, nullptr, true, false, true},
      {"TERM=dumb into a pipe: not plain", "dumb", nullptr, false, false, true},
  };
  for (const ConventionCase& c : cases) {
    ScopedVariable term("TERM", c.term);
    ScopedVariable noColour("NO_COLOR", c.noColour);
    const TerminalCapabilities found = DetectCapabilities(pty.Slave(), c.outputTerminal ? pty.Slave() : ends[1]);
    EXPECT_EQ(found.outputTerminal, c.outputTerminal) << c.name;
    EXPECT_TRUE(found.inputTerminal) << c.name;
    EXPECT_EQ(found.plain, c.plain) << c.name;
    EXPECT_EQ(found.setup.PlainOutput, c.plain) << c.name;
    EXPECT_EQ(found.colour, c.colour) << c.name;
    EXPECT_EQ(found.setup.OutputRedirected, !c.outputTerminal) << c.name;
    EXPECT_FALSE(found.setup.InputRedirected) << c.name;
  }
  for (int fd : ends) close(fd);
}

TEST(TerminalCapabilitiesTest, TheSizeComesFromTheOutputsTerminalWithinTheConsolesRanges) {
  PseudoTerminal pty(80, 25);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  // A reported size is held to 1 to 255 columns and 2 to 255 rows. A zero in either one discards
  // both, so 0 by 30 gives 80 by 25, not 80 by 30.
  struct SizeCase {
    const char* name;
    int columns, rows;  // as the terminal reports
    bool outputTerminal;
    int width, height;
  } cases[] = {
      {"80 by 25", 80, 25, true, 80, 25},
      {"132 by 43", 132, 43, true, 132, 43},
      {"one by one: two rows at least", 1, 1, true, 1, 2},
      {"300 by 300: 255 each at most", 300, 300, true, 255, 255},
      {"no size reported", 0, 0, true, 80, 25},
      {"no columns reported", 0, 30, true, 80, 25},
      {"redirected: 80 by 25 whatever the input's terminal says", 132, 43, false, 80, 25},
  };
  for (const SizeCase& c : cases) {
    pty.SetSize(c.columns, c.rows);
    // Just one side is the terminal in each case, so the size can't come from the wrong one
    // unnoticed: with the output redirected, the input's 132 by 43 must not show up.
    const TerminalCapabilities found = DetectCapabilities(c.outputTerminal ? null : pty.Slave(),
                                                          c.outputTerminal ? pty.Slave() : null);
    EXPECT_EQ(found.setup.Width, c.width) << c.name;
    EXPECT_EQ(found.setup.Height, c.height) << c.name;
    EXPECT_EQ(found.setup.CursorRow, 1) << c.name;
    EXPECT_EQ(found.setup.CursorColumn, 1) << c.name;
    EXPECT_EQ(found.setup.InputRedirected, c.outputTerminal) << c.name;
  }
  close(null);
}

}  // namespace
}  // namespace dictumix
