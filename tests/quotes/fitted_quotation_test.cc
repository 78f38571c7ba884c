/*
 * Checks that SetLines either replaces all lines of a FittedQuotation or refuses and changes
 * nothing, and that AppendQuoteRecord gives records a fixed shape. The quotation keeps its lines
 * in a fixed array and counts those in use in lineCount, so the tests look at the unused fields as
 * well.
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
  ASSERT_TRUE(quotation.SetLines(Lines{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(LinesOf(quotation), Lines({"1", "2", "3", "4", "5", "6"}));
  ASSERT_TRUE(quotation.SetLines(Lines{"only", " "}));
  EXPECT_EQ(quotation.lineCount, 2u);
  EXPECT_EQ(LinesOf(quotation), Lines({"only", " "}));
  // Lines() ends at lineCount and would hide leftovers: after six lines and then two, fields 2 to
  // 5 must no longer hold "3" to "6".
  for (std::size_t i = 2; i < quotation.lines.size(); ++i) EXPECT_EQ(quotation.lines[i], "") << "field " << i;
  ASSERT_TRUE(quotation.SetLines(Lines{}));
  EXPECT_TRUE(quotation.Lines().empty());
  EXPECT_EQ(quotation.lines[0], "");
}

// More lines than the record has fields are refused, not written past them.
TEST(FittedQuotationTest, SetLinesRefusesMoreThanSixLines) {
  FittedQuotation quotation;
  ASSERT_TRUE(quotation.SetLines(Lines{"kept"}));
  // Seven is the smallest count that does not fit.
  EXPECT_FALSE(quotation.SetLines(Lines(7, "x")));
  EXPECT_FALSE(quotation.SetLines(Lines(100, "x")));
  EXPECT_EQ(LinesOf(quotation), Lines({"kept"}));
}

TEST(FittedQuotationTest, ARecordHasAlwaysSevenFieldsAndCrLf) {
  std::string out;
  AppendQuoteRecord(FittedQuotation{.lines = {"line one", "line two"}, .lineCount = 2, .attribution = "who"}, out);
  AppendQuoteRecord(FittedQuotation{.lines = {}, .lineCount = 0, .attribution = ""}, out);
  AppendQuoteRecord(FittedQuotation{.lines = {"1", "2", "3", "4", "5", "6"}, .lineCount = 6, .attribution = ""}, out);
  // Six delimiters part six lines and the attribution, however many are empty. The literals are
  // split after \xFE because a hex escape takes in the hex digits that follow it, so \xFE2 would
  // be read as one character.
  EXPECT_EQ(out,
            "line one\xFEline two\xFE\xFE\xFE\xFE\xFEwho\r\n"
            "\xFE\xFE\xFE\xFE\xFE\xFE\r\n"
            "1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFE\r\n");
}

}  // namespace
}  // namespace dictumix::quotes
