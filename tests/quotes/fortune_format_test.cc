/*
 * Feeds fortune text from memory to the reader and compares what comes back with the expected
 * quotations, field by field. ReadAll runs one QuotationReader to its end, and two thin wrappers
 * fix its layout: blocks between percent lines, or one quotation per line. The helpers that
 * recognise an attribution are also called directly, on single lines and on lists of lines. Line
 * and column numbers are checked along with the text, since they have to match the source.
 */
#include "quotes/fortune_format.h"

#include <gtest/gtest.h>

#include "tests/quotes/memory_file.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::MemoryFile;

// Every quotation of `text` read in `layout`.
std::vector<SourceQuotation> ReadAll(std::string_view text, QuotationLayout layout) {
  MemoryFile file(text);
  QuotationReader reader(file.fd(), layout);
  std::vector<SourceQuotation> quotations;
  // The same object goes into each call of Next, so an attribution left over from the quotation
  // before would show up in the tests that expect none.
  SourceQuotation quotation;
  while (reader.Next(quotation)) quotations.push_back(quotation);
  EXPECT_EQ(reader.error(), 0);
  return quotations;
}

std::vector<SourceQuotation> ParseFortunes(std::string_view text) { return ReadAll(text, QuotationLayout::kFortunes); }

std::vector<SourceQuotation> ParseQuotationLines(std::string_view text) {
  return ReadAll(text, QuotationLayout::kLines);
}

TEST(FortuneFormatTest, SplitsAtPercentLinesAndTakesTheAttribution) {
  const auto quotations = ParseFortunes(
      "First line\nsecond line\n\t\t-- Someone\n%\n\n  Indented\n\n%\n%\nLast, no line end\r\n-- Author, \"Title\"");
  ASSERT_EQ(quotations.size(), 3u);
  EXPECT_EQ(quotations[0].line, 1);
  EXPECT_EQ(quotations[0].lines, Lines({"First line", "second line"}));
  EXPECT_TRUE(quotations[0].hasAttribution);
  EXPECT_EQ(quotations[0].attribution, "Someone");
  EXPECT_EQ(quotations[1].line, 6);  // its first line that is not empty
  EXPECT_EQ(quotations[1].lines, Lines({"  Indented"}));
  EXPECT_FALSE(quotations[1].hasAttribution);
  EXPECT_EQ(quotations[2].line, 10);
  EXPECT_EQ(quotations[2].lines, Lines({"Last, no line end"}));
  EXPECT_EQ(quotations[2].attribution, "Author, \"Title\"");
}

TEST(FortuneFormatTest, JoinsAnAttributionThatRunsOverTwoLines) {
  const auto quotations = ParseFortunes("Words.\n\t\t-- Someone Long, \"A Title\n\t\t   That Goes On\"\n");
  ASSERT_EQ(quotations.size(), 1u);
  EXPECT_EQ(quotations[0].lines, Lines({"Words."}));
  EXPECT_EQ(quotations[0].attribution, "Someone Long, \"A Title That Goes On\"");
  // Where each part of it stands, for the messages.
  EXPECT_EQ(quotations[0].attributionLine, 2);
  // Columns count from 1 and a tab is one column: two tabs, two dashes and a blank fill columns 1
  // to 5.
  EXPECT_EQ(quotations[0].attributionColumn, 6);
  // An offset from 0 in the joined text: the first part has 22 characters, the joining blank has
  // index 22, so "That" starts at 23.
  EXPECT_EQ(quotations[0].attributionJoinAt, 23);
  EXPECT_EQ(quotations[0].attributionJoinColumn, 6);
}

TEST(FortuneFormatTest, AQuotationTooLongToFitIsNotKeptButItsNeighboursAre) {
  const std::string huge(kLongestSourceQuotation + 1, 'x');
  // No single line is long here: the eight-byte lines add up to the limit, and the two bytes of
  // the last line go past it.
  const std::string manyLines = [] {
    std::string text;
    for (std::size_t i = 0; i < kLongestSourceQuotation / 8; ++i) text += "1234567\n";
    return text + "1\n";
  }();
  const auto quotations = ParseFortunes("Before.\n%\n\n" + huge + "\n%\n" + manyLines + "%\nAfter.\n");
  ASSERT_EQ(quotations.size(), 4u);
  EXPECT_FALSE(quotations[0].tooLong);
  EXPECT_TRUE(quotations[1].tooLong);
  EXPECT_EQ(quotations[1].line, 4);
  EXPECT_TRUE(quotations[1].lines.empty());
  EXPECT_TRUE(quotations[2].tooLong);
  EXPECT_EQ(quotations[2].line, 6);
  EXPECT_FALSE(quotations[3].tooLong);
  EXPECT_EQ(quotations[3].lines, Lines({"After."}));
  // The many lines start at 6 and number one more than the limit divided by 8; the "%" follows,
  // then this one. Lines of a quotation that is not kept still count.
  EXPECT_EQ(quotations[3].line, 8 + static_cast<int>(kLongestSourceQuotation / 8));
  const auto perLine = ParseQuotationLines("a\n" + huge + "\nb -- c\n");
  ASSERT_EQ(perLine.size(), 3u);
  EXPECT_TRUE(perLine[1].tooLong);
  EXPECT_EQ(perLine[2].lines, Lines({"b"}));
}

TEST(FortuneFormatTest, ALineAfterADialogueDashIsNoAttribution) {
  const auto quotations = ParseFortunes("-- Who is there?\nNobody.\n");
  ASSERT_EQ(quotations.size(), 1u);
  // The mark opens the first line, but the next line is not indented, so it cannot continue an
  // attribution and both stay text.
  EXPECT_EQ(quotations[0].lines, Lines({"-- Who is there?", "Nobody."}));
  EXPECT_FALSE(quotations[0].hasAttribution);
}

TEST(FortuneFormatTest, AttributionLines) {
  EXPECT_TRUE(IsAttributionLine("-- A"));
  EXPECT_TRUE(IsAttributionLine(" \t--A"));
  EXPECT_TRUE(IsAttributionLine("--"));
  EXPECT_FALSE(IsAttributionLine("----------"));
  EXPECT_FALSE(IsAttributionLine("A -- B"));
  EXPECT_FALSE(IsAttributionLine(""));
  EXPECT_EQ(AttributionStart(Lines{"a", "-- b"}), 1u);
  EXPECT_EQ(AttributionStart(Lines{"-- a", "  b"}), 0u);
  // With no attribution the result is the number of lines, here 2, and 0 for an empty list.
  EXPECT_EQ(AttributionStart(Lines{"-- a", "b"}), 2u);
  EXPECT_EQ(AttributionStart(Lines{}), 0u);
}

TEST(FortuneFormatTest, PassesOverAByteOrderMarkAndSkipsEmptyQuotations) {
  const auto quotations = ParseFortunes("\xEF\xBB\xBFOne\r\n%\r\n  \r\n%\r\nTwo\r\n%\r\n");
  ASSERT_EQ(quotations.size(), 2u);
  EXPECT_EQ(quotations[0].lines, Lines({"One"}));
  EXPECT_EQ(quotations[1].lines, Lines({"Two"}));
  EXPECT_EQ(quotations[1].line, 5);
}

TEST(QuotationLinesTest, OneQuotationPerLineWithTheLastMarkForTheAttribution) {
  const auto quotations = ParseQuotationLines("Know thyself. -- Delphi\n\nA -- B -- C\nNo author\n -- only mark\n");
  ASSERT_EQ(quotations.size(), 4u);
  EXPECT_EQ(quotations[0].line, 1);
  EXPECT_EQ(quotations[0].lines, Lines({"Know thyself."}));
  EXPECT_EQ(quotations[0].attribution, "Delphi");
  EXPECT_EQ(quotations[1].line, 3);
  EXPECT_EQ(quotations[1].lines, Lines({"A -- B"}));
  EXPECT_EQ(quotations[1].attributionColumn, 11);
  EXPECT_EQ(quotations[1].attribution, "C");
  EXPECT_EQ(quotations[2].lines, Lines({"No author"}));
  EXPECT_FALSE(quotations[2].hasAttribution);
  // Nothing stands before the mark, so the whole line is the text, without its leading blank;
  // hence column 2 below.
  EXPECT_EQ(quotations[3].lines, Lines({"-- only mark"}));
  EXPECT_EQ(quotations[3].lineColumn, 2);
  EXPECT_FALSE(quotations[3].hasAttribution);
}

}  // namespace
}  // namespace dictumix::quotes
