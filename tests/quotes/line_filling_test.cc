/*
 * Checks how quotations are broken into lines: splitting into words, filling lines to a width,
 * refilling or re-flowing whole quotations, wrapping paragraphs with a long line, and shortening
 * an attribution. Tables of rows pin the edges, mostly a line or word of exactly the width against
 * one a character longer. A seeded random test then runs the same paragraphs through RefillLines,
 * with and without an output, and through ReflowQuotation, and holds their results against each
 * other and against the source's words. The expected lines rest on kFilledWidth being 75 and
 * kQuotationLines being 6, so a change to either means working out the rows again.
 */
#include "quotes/line_filling.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "quotes/fitted_quotation.h"
#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::kLongLine;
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
  // When false, a word is too long for the width: FillWords gives no count, and lines is not
  // looked at.
  bool filled;
  Lines lines;
};

void PrintTo(const FillCase& row, std::ostream* out) { *out << row.name; }

class FillWordsTest : public ::testing::TestWithParam<FillCase> {};

// The lines made, and the same count when they are only counted.
TEST_P(FillWordsTest, Fills) {
  const FillCase& c = GetParam();
  // The line already there must survive: FillWords appends to its output, and its count covers
  // only the lines it added.
  Lines out = {"before"};
  const std::vector<std::string_view> words = WordsOf(c.text);
  const std::optional<std::size_t> made = FillWords(c.indent, words, c.width, &out);
  EXPECT_EQ(made.has_value(), c.filled);
  // With a null output the lines are counted but not stored; a refusal has to come out the same
  // way.
  EXPECT_EQ(FillWords(c.indent, words, c.width, nullptr), made);
  if (!c.filled) return;
  EXPECT_EQ(*made, c.lines.size());
  Lines expected = {"before"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(out, expected);
}

// In IndentOnTheFirstLineOnly, indent and aaa take 5 of 8 characters and bbb would make 9, so it
// starts a line without indent. In IndentGivesWay, 4 blanks and 8 letters exceed 8, so the indent
// is dropped rather than the word refused. NoWords succeeds with no lines: an indent alone makes
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillWordsTest,
    ::testing::Values(FillCase{"OneLine", "", "a b c", 10, true, {"a b c"}},
                      FillCase{"ALineOfExactlyTheWidth", "", "abcd efgh ij", 9, true, {"abcd efgh", "ij"}},
                      FillCase{"OneBlankBetweenWords", "", "a    b", 10, true, {"a b"}},
                      FillCase{"IndentOnTheFirstLineOnly", "  ", "aaa bbb ccc", 8, true, {"  aaa", "bbb ccc"}},
                      FillCase{"IndentGivesWay", "    ", "abcdefgh ij", 8, true, {"abcdefgh", "ij"}},
                      // Indent and word take the width exactly: the indent stays.
                      FillCase{"IndentAndWordOfTheWidth", "  ", "abcdef gh", 8, true, {"  abcdef", "gh"}},
                      FillCase{"AWordOfTheWidth", "", "abcdefgh", 8, true, {"abcdefgh"}},
                      FillCase{"AWordLongerThanTheWidth", "", "ab abcdefghi", 8, false, {}},
                      FillCase{"NoWords", "  ", "", 8, true, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineFillingTest, RefillingFillsToTheFilledWidthWithTheFirstLinesIndent) {
  // The indent and 73 characters of words fill a line of 75; the next word
  // goes on to the next line. A blank line adds no words.
  const std::string words = RepeatedWords("abcd", 14);  // 69 characters
  Lines out;
  // The words are cut at the blank at index 9, which neither piece keeps, so filling has to put it
  // back. The first line comes to 2 + 69 + 1 + 3 = 75 characters; q would make it 77.
  ASSERT_EQ(RefillLines(Lines{"  " + words.substr(0, 9), words.substr(10), " ", "xyz", "q"}, &out), 2u);
  EXPECT_EQ(out, Lines({"  " + words + " xyz", "q"}));
  EXPECT_EQ(out.front().size(), static_cast<std::size_t>(kFilledWidth));
  Lines longWord;
  // No indent or line break can help a word of 76 characters, so there is no count at all, which
  // differs from a count of 0.
  EXPECT_FALSE(RefillLines(Lines{"a", std::string(kFilledWidth + 1, 'w')}, &longWord));
  Lines wordOfTheWidth;
  EXPECT_EQ(RefillLines(Lines{std::string(kFilledWidth, 'w')}, &wordOfTheWidth), 1u);
  EXPECT_EQ(wordOfTheWidth, Lines({std::string(kFilledWidth, 'w')}));
}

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

// A line of 76 characters is left alone, although refilled lines stop at 75. In the second row, 4
// blanks and nine words of seven letters with 8 blanks between them make 75, so the tenth word
// moves down and joins short. The line holding one blank ends the paragraph, and the poem after it
// keeps its line breaks.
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
  // The count is returned even when it is over the limit; the output then stays empty, as the row
  // of seven lines expects.
  EXPECT_EQ(ReflowQuotation(c.lines, kQuotationLines, out), c.count);
  EXPECT_EQ(out, c.out);
  Lines unbounded;
  // A limit far above the rows' counts makes the lines that the first call may have held back, so
  // their number can be compared with the count.
  EXPECT_EQ(ReflowQuotation(c.lines, 1000, unbounded), c.count);
  if (c.count > 0) {
    EXPECT_EQ(unbounded.size(), c.count) << "the count and the lines made disagree";
  }
}

// Unlike wrapping, re-flowing joins words across blank lines. In SevenLinesEvenReflowed each line
// has 70 characters and the next word has 7, which would make 78, so no two lines can be joined.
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

// Random paragraphs (seeded, so a failure is found again), through both the
// count and the fill: they agree, every line fits, the words stay in order,
// and no line could have taken the next line's first word.
TEST(LineFillingTest, CountAndFillAgreeOnRandomParagraphs) {
  // One generator runs through all the rounds, so a failing round is reached again only from round
  // 0, and adding or removing a draw changes the paragraphs after it.
  std::mt19937 random(20270103);
  for (int round = 0; round < 3000; ++round) {
    Lines lines;
    const int lineCount = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < lineCount; ++i) {
      std::string line(random() % 5 == 0 ? random() % 9 : 0, ' ');  // an indent, now and then
      const int words = static_cast<int>(random() % 14);
      for (int w = 0; w < words; ++w) {
        // About one word in ten may have up to 80 letters, so some go over 75 and the refusal is
        // tried too; the others have 1 to 12.
        line += std::string(1 + random() % (random() % 10 == 0 ? 80 : 12), static_cast<char>('a' + w % 26));
        // The remainder 0, 1 or 2 is halved to 0, 0 or 1, giving one blank or, about a third of
        // the time, two.
        line += std::string(1 + random() % 3 / 2, ' ');
      }
      lines.push_back(random() % 7 == 0 ? " " : line);
    }
    const std::string where = "round " + std::to_string(round);
    const std::optional<std::size_t> counted = RefillLines(lines, nullptr);
    Lines filled;
    const std::optional<std::size_t> made = RefillLines(lines, &filled);
    ASSERT_EQ(counted, made) << where;
    Lines reflowed;
    const std::size_t reflowCount = ReflowQuotation(lines, kQuotationLines, reflowed);
    // ReflowQuotation reports a word too long as 0, where RefillLines gives no value.
    ASSERT_EQ(reflowCount, made.value_or(0)) << where;
    if (!made) continue;
    ASSERT_EQ(filled.size(), *made) << where;
    ASSERT_EQ(reflowed.size(), *made <= static_cast<std::size_t>(kQuotationLines) ? *made : 0u) << where;
    std::vector<std::string_view> sourceWords;
    for (const std::string& line : lines) {
      // The line is taken by reference because the words are views into it; views into a copy
      // would dangle once the loop moved on.
      for (const std::string_view word : WordsOf(line)) sourceWords.push_back(word);
    }
    std::vector<std::string_view> filledWords;
    for (std::size_t i = 0; i < filled.size(); ++i) {
      ASSERT_LE(filled[i].size(), static_cast<std::size_t>(kFilledWidth)) << where << ", line " << i;
      const std::vector<std::string_view> words = WordsOf(filled[i]);
      ASSERT_FALSE(words.empty()) << where << ", line " << i;
      if (i > 0) {
        // The earlier line's size includes any indent. After a line of 70, a word of 5 letters
        // passes, as 76 is over the width, but one of 4 fails, as it would have fitted exactly.
        ASSERT_GT(filled[i - 1].size() + 1 + words.front().size(), static_cast<std::size_t>(kFilledWidth))
            << where << ": line " << i - 1 << " had room for the next word";
      }
      filledWords.insert(filledWords.end(), words.begin(), words.end());
    }
    ASSERT_EQ(filledWords, sourceWords) << where;
  }
}

struct ShortenCase {
  const char* name;
  std::string attribution;
  bool shortened;
  std::string out;
};

void PrintTo(const ShortenCase& row, std::ostream* out) { *out << row.name; }

class ShortenAttributionTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenAttributionTest, KeepsTheWholeWordsThatFit) {
  // On success the old text must be replaced, not added to; after a refusal the output is not
  // checked.
  std::string out = "before";
  EXPECT_EQ(ShortenAttribution(GetParam().attribution, out), GetParam().shortened);
  if (GetParam().shortened) {
    EXPECT_EQ(out, GetParam().out);
    EXPECT_LE(out.size(), static_cast<std::size_t>(kAttributionWidth));
  }
}

// In BlanksBetweenWordsBecomeOne there are sixteen words, 79 characters with single blanks, so the
// last one goes. In the last row A alone would fit, yet the attribution is refused, not cut down
// to it, because a later word is over the width.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortenAttributionTest,
    ::testing::Values(
        ShortenCase{"AtAWord", RepeatedWords("Name", 15) + " Lastname", true, RepeatedWords("Name", 15)},
        // 15 words of four letters and 14 blanks: 74; one more letter fits.
        ShortenCase{"ToExactlyTheWidth", RepeatedWords("Name", 15) + "X Lastname", true,
                    RepeatedWords("Name", 15) + "X"},
        ShortenCase{"BlanksBetweenWordsBecomeOne", "Name  " + RepeatedWords("Name", 15), true,
                    RepeatedWords("Name", 15)},
        ShortenCase{"AWordLongerThanTheWidth", std::string(76, 'n'), false, ""},
        ShortenCase{"ALongWordAfterWordsThatFit", "A " + std::string(76, 'n'), false, ""}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::quotes
