#include "quotes/reflow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "quotes/fitted_quotation.h"
#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::kLongLine;
using testing::RepeatedWords;

struct ReflowCase {
  const char* name;
  Lines lines;
  std::size_t count;  // the lines it takes re-flowed, 0 for a word too long
  Lines out;          // the lines made, when they fit
};

void PrintTo(const ReflowCase& row, std::ostream* out) { *out << row.name; }

class ReflowQuotationTest : public ::testing::TestWithParam<ReflowCase> {};

// The count is that of the lines made, and lines are made only when they
// fit, so a quotation too long is never built.
TEST_P(ReflowQuotationTest, CountsAndMakesTheLinesThatFit) {
  const ReflowCase& c = GetParam();
  Lines out;
  EXPECT_EQ(ReflowQuotation(c.lines, kQuotationLines, out), c.count);
  EXPECT_EQ(out, c.out);
  Lines unbounded;
  EXPECT_EQ(ReflowQuotation(c.lines, 1000, unbounded), c.count);
  if (c.count > 0) {
    EXPECT_EQ(unbounded.size(), c.count) << "the count and the lines made disagree";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReflowQuotationTest,
    ::testing::Values(
        ReflowCase{"ShortLinesIntoOne", Lines{"a b", "c d", "e f", "g h", "i j", "k l", "m n"}, 1,
                   {"a b c d e f g h i j k l m n"}},
        ReflowCase{"BlankLinesDropped", Lines{"one", " ", "two", " ", "three"}, 1, {"one two three"}},
        ReflowCase{"TheFirstLinesIndentKept", Lines{"    " + kLongLine, "  end"}, 2,
                   {"    " + RepeatedWords("abcdefg", 9), "abcdefg end"}},
        // 69 characters, a blank and five more: a line of exactly 75.
        ReflowCase{"ALineOfTheFilledWidth", Lines{RepeatedWords("abcd", 14), "xyzab"}, 1,
                   {RepeatedWords("abcd", 14) + " xyzab"}},
        ReflowCase{"ExactlyTheMostLines", Lines(6, std::string(70, 'x')), 6, Lines(6, std::string(70, 'x'))},
        ReflowCase{"SevenLinesEvenReflowed", Lines(7, kLongLine.substr(0, 70)), 7, {}},
        ReflowCase{"AWordLongerThanALine", Lines{"a", std::string(76, 'w')}, 0, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::quotes
