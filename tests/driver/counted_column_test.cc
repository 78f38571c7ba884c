// A whole run with its output redirected, where the column counted from the
// bytes sent decides where line ends go.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

TEST(CountedColumnTest, ThirtyTwoTabsInAQuotationWrapTheCountAndKeepTheRightBorder) {
  testing::ScratchDirectory directory;
  testing::WriteFile("run.cfg", "Left\r\nRight\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n"
                                "\r\nAfter\r\nSubtitle\r\n");
  const std::string tabs(32, '\t');
  testing::WriteFile("quotes.txt", tabs + "\xFE\xFE\xFE\xFE\xFE\xFE" "Author\r\n");
  testing::WriteFile("quote1.num", " 1 \r\n");
  const testing::RunResult run = testing::RunDictumix({"run.cfg"});
  EXPECT_EQ(run.exitStatus, 0) << Escaped(run.output);
  // The framed line: the left border and blank at columns 1 and 2, the
  // inner part counts 32 tabs (256 columns) and 45 blanks from column 2 to
  // 303, which the 8-bit count holds as 47; the right border fits there.
  const std::string framed = "\xBA " + tabs + std::string(44, ' ') + "\xBA\r\n";
  EXPECT_NE(run.output.find("\r\n" + framed), std::string::npos) << Escaped(run.output);
}

}  // namespace
}  // namespace dictumix
