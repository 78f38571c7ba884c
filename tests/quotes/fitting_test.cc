/*
 * Checks how QuotationFitter turns a SourceQuotation in UTF-8 into a FittedQuotation in code page
 * 437 of at most six lines of up to 76 columns. An outcome is either kept, with its lines,
 * attribution and the change made to the lines, or left out with a reason and a detail. Two tables
 * cover these two ends, and the tests after them cover the width of a shortened attribution, the
 * rule that lines stay as they are, the place of a fault, and a fitter used for several quotations
 * in turn.
 */
#include "quotes/fitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using Lines = std::vector<std::string>;
using testing::kLongLine;
using testing::RepeatedWords;

// The outcome of fitting `source` alone.
FitOutcome FitQuotation(const SourceQuotation& source, FitRules rules = {}) {
  // The fitter lives for this call only, so the outcome is handed back by value and nothing of an
  // earlier quotation can bear on it.
  QuotationFitter fitter(rules);
  return fitter.Fit(source);
}

Lines LinesOf(const FittedQuotation& quotation) {
  return Lines(quotation.Lines().begin(), quotation.Lines().end());
}

// A null attribution means that the source has none, while "" means that it has one without text;
// the NoTextOnlyItsDashes case depends on the difference.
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
  LineChange change = LineChange::kNone;
};

class FitKeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(FitKeptTest, Fits) {
  const FitOutcome outcome = FitQuotation(GetParam().source);
  // The fields checked below describe a kept quotation, so the test stops here, with the detail as
  // its message, if it was left out.
  ASSERT_TRUE(outcome.kept) << outcome.detail;
  EXPECT_EQ(LinesOf(outcome.quotation), GetParam().lines);
  EXPECT_EQ(outcome.quotation.attribution, GetParam().attribution);
  EXPECT_EQ(outcome.quotation.lineChange, GetParam().change);
}

// In the wrapping case nine words of seven letters, eight blanks and the indent of four make 75
// columns; a tenth word would make 83, so it moves down and "short" joins it, while the lines
// after the blank one stay as they were. Seven short lines exceed the six fields and are run
// together into one. The long attribution is cut after fifteen words, 15 * 4 + 14 = 74 columns, as
// Lastname would bring it to 83.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitKeptTest,
    ::testing::Values(
        KeptCase{"AsItIs", Source({"One", "  two  "}, "Me"), {"One", "  two"}, "Me"},
        KeptCase{"TypographicCharacters", Source({"\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xE2\x80\xA6"}, "Caf\xC3\xA9\xC2\xA0Owner"),
                 {"\"Yes\" - it's..."}, "Caf\x82 Owner"},
        KeptCase{"BlankLinesInsideKeptAsOne", Source({"", "A", "", "", "B", ""}), {"A", " ", "B"}, ""},
        KeptCase{"ExactlyTheFrame", Source({std::string(76, 'x')}), {std::string(76, 'x')}, ""},
        KeptCase{"LongLineWrapsItsParagraph",
                 Source({"    " + kLongLine, "short", " ", "Poem line"}),
                 {"    " + RepeatedWords("abcdefg", 9), "abcdefg short", " ", "Poem line"}, "", LineChange::kWrapped},
        KeptCase{"ReflowedWhenWrappingTakesTooMany",
                 Source({"a b", "c d", "e f", "g h", "i j", "k l", "m n"}), {"a b c d e f g h i j k l m n"}, "",
                 LineChange::kReflowed},
        KeptCase{"AttributionShortenedAtAWord", Source({"Q"}, (RepeatedWords("Name", 15) + " Lastname").c_str()),
                 {"Q"}, RepeatedWords("Name", 15)},
        // A non-breaking space becomes a blank and a soft hyphen goes only
        // in the conversion: the attribution still starts at a character,
        // as export's "-- " line gives it back to import.
        KeptCase{"AttributionStartsAtACharacterAfterItsConversion",
                 Source({"Q"}, "\xC2\xA0\xC2\xAD Plato\xC2\xA0"), {"Q"}, "Plato"},
        KeptCase{"AttributionOfBlanksAloneIsEmpty", Source({"Q"}, "\xC2\xA0\xC2\xAD"), {"Q"}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct LeftOutCase {
  const char* name;
  SourceQuotation source;
  LeftOutReason reason;
  FitRules rules = {};
};

// Without the flag a source without lines would be left out as kNoText, so the expected kTooLong
// also shows that the flag is looked at first.
SourceQuotation TooLong() {
  SourceQuotation source = Source({});
  source.tooLong = true;
  return source;
}

class FitLeftOutTest : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(FitLeftOutTest, IsLeftOutWithItsReason) {
  const FitOutcome outcome = FitQuotation(GetParam().source, GetParam().rules);
  EXPECT_FALSE(outcome.kept);
  EXPECT_EQ(outcome.reason, GetParam().reason) << outcome.detail;
  EXPECT_FALSE(outcome.detail.empty());
}

// Seven lines of 70 characters cannot be saved by a reflow, since 490 characters are more than six
// lines of 76 hold. A word of 77 is one past a line, and an attribution has less room still: a
// word of 76 is refused there. In the separator case the line is 75 + 2 = 77 columns wide, so the
// percent sign wraps onto a line of its own, which in fortune format would end the quotation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitLeftOutTest,
    ::testing::Values(
        LeftOutCase{"SevenLinesEvenReflowed", Source(Lines(7, kLongLine.substr(0, 70))), LeftOutReason::kTooManyLines},
        LeftOutCase{"WordLongerThanALine", Source({"a " + std::string(77, 'w')}), LeftOutReason::kLongWord},
        LeftOutCase{"AttributionWord", Source({"Q"}, std::string(76, 'n').c_str()), LeftOutReason::kLongAttributionWord},
        LeftOutCase{"DelimiterInAttribution", Source({"a"}, "\xE2\x96\xA0"), LeftOutReason::kDelimiter},
        LeftOutCase{"SeparatorAfterWrapping", Source({std::string(75, 'x') + " %"}), LeftOutReason::kSeparatorLine},
        LeftOutCase{"NoTextOnlyItsDashes", Source({}, ""), LeftOutReason::kNoText},
        LeftOutCase{"OnlyAnAttribution", Source({}, "Anonymous"), LeftOutReason::kNoText},
        LeftOutCase{"OnlyInvisibleCharactersAndAnAttribution", Source({"\xC2\xAD"}, "Anonymous"),
                    LeftOutReason::kNoText},
        LeftOutCase{"NoTextLeftAfterConversion", Source({"\xC2\xAD", "\xE2\x80\x8B"}), LeftOutReason::kNoText},
        LeftOutCase{"TooLongInItsSource", TooLong(), LeftOutReason::kTooLong},
        LeftOutCase{"WrappedWhileLinesAreKept", Source({"    " + kLongLine}), LeftOutReason::kLinesChanged, FitRules{true}},
        LeftOutCase{"ReflowedWhileLinesAreKept", Source(Lines(7, "a b")), LeftOutReason::kLinesChanged,
                    FitRules{true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FitQuotationTest, TellsHowWideAShortenedAttributionWas) {
  const std::string attribution = RepeatedWords("Name", 15) + " Lastname";
  const FitOutcome outcome = FitQuotation(Source({"Q"}, attribution.c_str()));
  ASSERT_TRUE(outcome.kept);
  // The width is that of the whole attribution before the cut, 74 + 1 + 8 = 83; it stays 0 when
  // nothing was cut, as the next check shows.
  EXPECT_EQ(outcome.quotation.attributionWidthBefore, static_cast<int>(attribution.size()));
  EXPECT_EQ(FitQuotation(Source({"Q"}, "Short")).quotation.attributionWidthBefore, 0);
}

TEST(FitQuotationTest, KeepingLinesLeavesAQuotationThatFitsAsItIsAlone) {
  // The rule refuses changes, not full lines: 76 columns still fit without a wrap.
  const FitOutcome outcome = FitQuotation(Source({std::string(76, 'x'), "two"}, "Me"), FitRules{true});
  ASSERT_TRUE(outcome.kept) << outcome.detail;
  EXPECT_EQ(LinesOf(outcome.quotation), Lines({std::string(76, 'x'), "two"}));
}

TEST(FitQuotationTest, ACharacterWithoutFormIsPlacedByLineAndColumn) {
  // Counted from 1, the tab is column 1, a and b are 2 and 3, the backspaces 4 and 5, x and y 6
  // and 7, the blank 8 and the snowman 9.
  SourceQuotation source = Source({"ok", "\tab\b\bxy \xE2\x98\x83"});
  source.line = 10;
  const FitOutcome inText = FitQuotation(source);
  EXPECT_EQ(inText.reason, LeftOutReason::kNoCp437Form);
  EXPECT_EQ(inText.faultLine, 11);
  EXPECT_EQ(inText.faultColumn, 9);  // columns count the source's characters, tab and backspaces too
  EXPECT_NE(inText.detail.find("\xE2\x98\x83 (U+2603)"), std::string::npos) << inText.detail;
  SourceQuotation attributed = Source({"ok"}, "Name, Title \xE2\x98\x83");
  attributed.attributionLine = 12;
  attributed.attributionColumn = 5;
  attributed.attributionJoinAt = 6;
  attributed.attributionJoinColumn = 4;
  const FitOutcome inAttribution = FitQuotation(attributed);
  EXPECT_EQ(inAttribution.faultLine, 13);
  EXPECT_EQ(inAttribution.faultColumn, 4 + 6);
  // A control character is given no place, unlike a character without a form.
  EXPECT_EQ(FitQuotation(Source({"bell\a"})).faultLine, 0);
}

TEST(QuotationFitterTest, EachQuotationFitsAsIfItWereAlone) {
  // What one quotation left behind in the fitter's storage shows in none
  // after it.
  QuotationFitter fitter;
  // Empty expected lines mark a quotation that must be left out. The order matters: shorter
  // quotations follow longer ones, and a refused one and a wrapped one each have a plain one after
  // them, so that stale lines, an old attribution or an old lineChange would show.
  const std::vector<std::pair<SourceQuotation, Lines>> inOrder = {
      {Source({"one", "two", "three"}, "A"), {"one", "two", "three"}},
      {Source({"a " + std::string(77, 'w')}), {}},
      {Source({"x"}), {"x"}},
      {Source({"    " + kLongLine}), {"    " + RepeatedWords("abcdefg", 9), "abcdefg"}},
      {Source({"y", "", "z"}), {"y", " ", "z"}},
  };
  for (const auto& [source, lines] : inOrder) {
    const FitOutcome& outcome = fitter.Fit(source);
    EXPECT_EQ(outcome.kept, !lines.empty());
    if (!outcome.kept) continue;
    EXPECT_EQ(LinesOf(outcome.quotation), lines);
    for (std::size_t i = lines.size(); i < outcome.quotation.lines.size(); ++i) EXPECT_EQ(outcome.quotation.lines[i], "");
    EXPECT_EQ(outcome.quotation.attribution, source.hasAttribution ? source.attribution : "");
    // This works only while the wrapped quotation is the one case with two lines; a new case of
    // two lines that fit as they are would need its own expected change.
    EXPECT_EQ(outcome.quotation.lineChange, lines.size() == 2 ? LineChange::kWrapped : LineChange::kNone);
    EXPECT_EQ(outcome.faultLine, 0);
  }
}

}  // namespace
}  // namespace dictumix::quotes
