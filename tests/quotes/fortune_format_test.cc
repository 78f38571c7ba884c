#include "quotes/fortune_format.h"

#include <gtest/gtest.h>

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;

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
}

TEST(FortuneFormatTest, ALineAfterADialogueDashIsNoAttribution) {
  const auto quotations = ParseFortunes("-- Who is there?\nNobody.\n");
  ASSERT_EQ(quotations.size(), 1u);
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
  EXPECT_EQ(AttributionStart({"a", "-- b"}), 1u);
  EXPECT_EQ(AttributionStart({"-- a", "  b"}), 0u);
  EXPECT_EQ(AttributionStart({"-- a", "b"}), 2u);
  EXPECT_EQ(AttributionStart({}), 0u);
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
  EXPECT_EQ(quotations[1].attribution, "C");
  EXPECT_EQ(quotations[2].lines, Lines({"No author"}));
  EXPECT_FALSE(quotations[2].hasAttribution);
  EXPECT_EQ(quotations[3].lines, Lines({"-- only mark"}));
  EXPECT_FALSE(quotations[3].hasAttribution);
}

}  // namespace
}  // namespace dictumix::quotes
