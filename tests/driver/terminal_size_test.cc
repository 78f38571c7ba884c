// The whole program on pseudo-terminals of unusual sizes, with tabs in every
// line that reaches the console: each run must end, and end normally.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::PseudoTerminal;

// Tabs in both halves of the header, in the subtitle and in the quotation.
void WriteTabbedRunFiles() {
  testing::WriteFile("run.cfg",
                     "Head\tleft\r\nHead\tright\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n"
                     "\r\nAfter\r\nSub\ttitle\r\n");
  testing::WriteFile("quotes.txt", "a\tb\t\tc\xFEtab\tat the end\t\xFE\xFE\xFE\xFE\xFE" "Au\tthor\r\n");
  testing::WriteFile("quote1.num", " 1 \r\n");
}

TEST(TerminalSizeTest, EverySizeFromOneByTwoEndsTheRunNormally) {
  struct SizeCase {
    const char* name;
    int columns, rows;
  } cases[] = {
      {"1x2", 1, 2},   {"3x3", 3, 3},   {"7x25", 7, 25},
      {"8x25", 8, 25}, {"40x4", 40, 4}, {"80x2", 80, 2},
  };
  for (const SizeCase& c : cases) {
    testing::ScratchDirectory directory;
    WriteTabbedRunFiles();
    PseudoTerminal pty(c.columns, c.rows);
    const pid_t pid = pty.Spawn({"run.cfg"}, {"TERM=xterm"});
    pty.CloseSlave();
    // A run that never ends, or writes without end, is killed at the bound
    // and fails the case.
    constexpr std::size_t kBound = 1 << 20;
    const std::string output = pty.ReadToEnd(5, kBound);
    ASSERT_LE(output.size(), kBound) << c.name << ": the run writes without end";
    EXPECT_EQ(testing::WaitForProcess(pid, 5), 0) << c.name;
    EXPECT_TRUE(output.ends_with(testing::kTerminalRestore)) << c.name << ": " << Escaped(output.substr(
        output.size() > 200 ? output.size() - 200 : 0));
    EXPECT_EQ(testing::ReadFile("quote1.num"), " 2 \r\n") << c.name;
    // The run's bytes stay in proportion to the screen drawn: the box's few
    // hundred cells, each a glyph of at most three bytes with its place and
    // colours.
    EXPECT_LT(output.size(), 64u * 1024) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
