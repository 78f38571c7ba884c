#include "quotes/fitting.h"

#include <gtest/gtest.h>

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;

std::string Repeat(const std::string& word, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
  return out;
}

SourceQuotation Source(Lines lines, const char* attribution = nullptr) {
  SourceQuotation source;
  source.line = 1;
  source.lines = std::move(lines);
  if (attribution != nullptr) {
    source.hasAttribution = true;
    source.attribution = attribution;
  }
  return source;
}

struct KeptCase {
  const char* name;
  SourceQuotation source;
  Lines lines;
  std::string attribution;
};

class FitKeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(FitKeptTest, Fits) {
  const FitOutcome outcome = FitQuotation(GetParam().source);
  ASSERT_TRUE(outcome.kept) << outcome.detail;
  EXPECT_EQ(outcome.quotation.lines, GetParam().lines);
  EXPECT_EQ(outcome.quotation.attribution, GetParam().attribution);
}

// Ten words of seven letters and a blank: 79 characters a line.
const std::string kLong = Repeat("abcdefg", 10);

INSTANTIATE_TEST_SUITE_P(
    Cases, FitKeptTest,
    ::testing::Values(
        KeptCase{"AsItIs", Source({"One", "  two  "}, "Me"), {"One", "  two"}, "Me"},
        KeptCase{"TabsToTheNextStop", Source({"\tA\tB", "ab\tc"}), {"        A       B", "ab      c"}, ""},
        KeptCase{"TypographicCharacters", Source({"\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xE2\x80\xA6"}, "Caf\xC3\xA9\xC2\xA0Owner"),
                 {"\"Yes\" - it's..."}, "Caf\x82 Owner"},
        KeptCase{"Overstruck", Source({"_\bb_\bo_\bl_\bd and N\bNo"}), {"bold and No"}, ""},
        KeptCase{"BlankLinesInsideKeptAsOne", Source({"", "A", "", "", "B", ""}), {"A", " ", "B"}, ""},
        KeptCase{"ExactlyTheFrame", Source({std::string(76, 'x')}), {std::string(76, 'x')}, ""},
        KeptCase{"LongLineWrapsItsParagraph",
                 Source({"    " + kLong, "short", " ", "Poem line"}),
                 {"    " + Repeat("abcdefg", 9), "abcdefg short", " ", "Poem line"}, ""},
        KeptCase{"ReflowedWhenWrappingTakesTooMany",
                 Source({"a b", "c d", "e f", "g h", "i j", "k l", "m n"}), {"a b c d e f g h i j k l m n"}, ""},
        KeptCase{"OnlyAnAttribution", Source({}, "Anonymous"), {}, "Anonymous"},
        KeptCase{"AttributionShortenedAtAWord", Source({"Q"}, (Repeat("Name", 15) + " Lastname").c_str()),
                 {"Q"}, Repeat("Name", 15)}),
    [](const auto& row) { return std::string(row.param.name); });

struct LeftOutCase {
  const char* name;
  SourceQuotation source;
  LeftOutReason reason;
};

class FitLeftOutTest : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(FitLeftOutTest, IsLeftOutWithItsReason) {
  const FitOutcome outcome = FitQuotation(GetParam().source);
  EXPECT_FALSE(outcome.kept);
  EXPECT_EQ(outcome.reason, GetParam().reason) << outcome.detail;
  EXPECT_FALSE(outcome.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitLeftOutTest,
    ::testing::Values(
        LeftOutCase{"SevenLinesEvenReflowed", Source(Lines(7, kLong.substr(0, 70))), LeftOutReason::kTooManyLines},
        LeftOutCase{"WordLongerThanALine", Source({"a " + std::string(77, 'w')}), LeftOutReason::kLongWord},
        LeftOutCase{"AttributionWord", Source({"Q"}, std::string(76, 'n').c_str()), LeftOutReason::kLongAttributionWord},
        LeftOutCase{"NoCodePageForm", Source({"\xE4\xB8\xAD"}), LeftOutReason::kNoCp437Form},
        LeftOutCase{"ControlCharacter", Source({"bell\a"}), LeftOutReason::kControlCharacter},
        LeftOutCase{"Delimiter", Source({"a \xE2\x96\xA0 b"}), LeftOutReason::kDelimiter},
        LeftOutCase{"DelimiterInAttribution", Source({"a"}, "\xE2\x96\xA0"), LeftOutReason::kDelimiter},
        LeftOutCase{"SeparatorAfterWrapping", Source({std::string(75, 'x') + " %"}), LeftOutReason::kSeparatorLine},
        LeftOutCase{"NotUtf8", Source({"caf\xE9"}), LeftOutReason::kNotUtf8}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FitQuotationTest, TellsHowWideAShortenedAttributionWas) {
  const std::string attribution = Repeat("Name", 15) + " Lastname";
  const FitOutcome outcome = FitQuotation(Source({"Q"}, attribution.c_str()));
  ASSERT_TRUE(outcome.kept);
  EXPECT_EQ(outcome.quotation.attributionWidthBefore, static_cast<int>(attribution.size()));
  EXPECT_EQ(FitQuotation(Source({"Q"}, "Short")).quotation.attributionWidthBefore, 0);
}

}  // namespace
}  // namespace dictumix::quotes
