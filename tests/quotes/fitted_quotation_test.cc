/*
 * Checks that SetLines replaces the whole content of a FittedQuotation, whether the new lines are
 * fewer than the old ones or none at all.
 */
#include "quotes/fitted_quotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const FittedQuotation& quotation) { return Lines(quotation.Lines().begin(), quotation.Lines().end()); }

TEST(FittedQuotationTest, SetLinesLeavesNothingOfTheLinesBefore) {
  FittedQuotation quotation;
  quotation.SetLines(Lines{"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(LinesOf(quotation), Lines({"1", "2", "3", "4", "5", "6"}));
  quotation.SetLines(Lines{"only", " "});
  EXPECT_EQ(quotation.lineCount, 2u);
  EXPECT_EQ(LinesOf(quotation), Lines({"only", " "}));
  // Lines() ends at lineCount and would hide leftovers, so the fields behind it are read directly:
  // 3 to 6 must no longer be there.
  for (std::size_t i = 2; i < quotation.lines.size(); ++i) EXPECT_EQ(quotation.lines[i], "") << "field " << i;
  quotation.SetLines(Lines{});
  EXPECT_TRUE(quotation.Lines().empty());
  EXPECT_EQ(quotation.lines[0], "");
}

}  // namespace
}  // namespace dictumix::quotes
