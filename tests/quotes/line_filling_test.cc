#include "quotes/line_filling.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "quotes/fitted_quotation.h"
#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::RepeatedWords;

TEST(LineFillingTest, WordsAreSplitAtRunsOfBlanks) {
  const std::vector<std::string_view> words = WordsOf("  one two   three ");
  EXPECT_EQ(words, (std::vector<std::string_view>{"one", "two", "three"}));
  EXPECT_TRUE(WordsOf("   ").empty());
  EXPECT_TRUE(WordsOf("").empty());
}

struct FillCase {
  const char* name;
  std::string indent;
  std::string text;  // the words, split at blanks
  std::size_t width;
  bool filled;
  Lines lines;
};

void PrintTo(const FillCase& row, std::ostream* out) { *out << row.name; }

class FillWordsTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillWordsTest, Fills) {
  const FillCase& c = GetParam();
  Lines out = {"before"};
  EXPECT_EQ(FillWords(c.indent, WordsOf(c.text), c.width, out), c.filled);
  if (!c.filled) return;
  Lines expected = {"before"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillWordsTest,
    ::testing::Values(FillCase{"OneLine", "", "a b c", 10, true, {"a b c"}},
                      FillCase{"ALineOfExactlyTheWidth", "", "abcd efgh ij", 9, true, {"abcd efgh", "ij"}},
                      FillCase{"OneBlankBetweenWords", "", "a    b", 10, true, {"a b"}},
                      FillCase{"IndentOnTheFirstLineOnly", "  ", "aaa bbb ccc", 8, true, {"  aaa", "bbb ccc"}},
                      FillCase{"IndentGivesWay", "    ", "abcdefgh ij", 8, true, {"abcdefgh", "ij"}},
                      FillCase{"IndentAndWordOfExactlyTheWidth", "  ", "abcdef gh", 8, true, {"  abcdef", "gh"}},
                      FillCase{"AWordOfTheWidth", "", "abcdefgh", 8, true, {"abcdefgh"}},
                      FillCase{"AWordLongerThanTheWidth", "", "ab abcdefghi", 8, false, {}},
                      FillCase{"NoWords", "  ", "", 8, true, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineFillingTest, RefillingFillsToTheFilledWidthWithTheFirstLinesIndent) {
  // The indent and 73 characters of words fill a line of 75; the next word
  // goes on to the next line. A blank line adds no words.
  const std::string words = RepeatedWords("abcd", 14);  // 69 characters
  Lines out;
  ASSERT_TRUE(RefillLines(Lines{"  " + words.substr(0, 9), words.substr(10), " ", "xyz", "q"}, out));
  EXPECT_EQ(out, Lines({"  " + words + " xyz", "q"}));
  EXPECT_EQ(out.front().size(), static_cast<std::size_t>(kFilledWidth));
  Lines longWord;
  EXPECT_FALSE(RefillLines(Lines{"a", std::string(kFilledWidth + 1, 'w')}, longWord));
  Lines wordOfTheWidth;
  EXPECT_TRUE(RefillLines(Lines{std::string(kFilledWidth, 'w')}, wordOfTheWidth));
  EXPECT_EQ(wordOfTheWidth, Lines({std::string(kFilledWidth, 'w')}));
}

}  // namespace
}  // namespace dictumix::quotes
