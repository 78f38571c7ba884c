/*
 * Checks that WrapLongParagraphs re-fills only paragraphs holding a line too long for the frame
 * and leaves the others line for line. A line of one blank separates paragraphs and is kept.
 */
#include "quotes/paragraph_wrap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::kLongLine;
using testing::RepeatedWords;

struct WrapCase {
  const char* name;
  Lines lines;
  bool wrapped;
  Lines out;
};

void PrintTo(const WrapCase& row, std::ostream* out) { *out << row.name; }

class WrapLongParagraphsTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLongParagraphsTest, Wraps) {
  Lines out;
  EXPECT_EQ(WrapLongParagraphs(GetParam().lines, out), GetParam().wrapped);
  if (GetParam().wrapped) {
    EXPECT_EQ(out, GetParam().out);
  }
}

// In the second case the indent of 4 and nine words, 63 letters and 8 blanks, make 75 characters;
// the tenth word moves down and is joined by "short". The lines after the blank one stay apart,
// though they would fit on one. A line of 76 characters stays whole, while a word of 77 makes the
// call return false.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLongParagraphsTest,
    ::testing::Values(
        WrapCase{"LinesOfTheFrameAsTheyAre", {std::string(76, 'x'), "two", " ", "three"}, true,
                 {std::string(76, 'x'), "two", " ", "three"}},
        WrapCase{"OnlyTheParagraphWithALongLine",
                 {"    " + kLongLine, "short", " ", "Poem line", "next"},
                 true,
                 {"    " + RepeatedWords("abcdefg", 9), "abcdefg short", " ", "Poem line", "next"}},
        WrapCase{"ALongLineAfterABlankLine",
                 {"Kept", "as is", " ", kLongLine},
                 true,
                 {"Kept", "as is", " ", RepeatedWords("abcdefg", 9), "abcdefg"}},
        WrapCase{"AWordLongerThanALine", {"a " + std::string(77, 'w')}, false, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::quotes
