/*
 * Checks the phrases that the import summary uses for left-out quotations: there is one for each
 * reason, no two are alike, and those that state a limit take it from the constant that fitting
 * applies.
 */
#include "quotes/left_out_reason.h"

#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>

#include "quotes/fitted_quotation.h"
#include "quotes/fortune_format.h"

namespace dictumix::quotes {
namespace {

TEST(LeftOutReasonTest, EachReasonHasASummaryOfItsOwn) {
  std::set<std::string> summaries;
  // The cast needs the reasons to be numbered from 0 without gaps.
  for (int r = 0; r < kLeftOutReasonCount; ++r) {
    const std::string summary = ReasonSummary(static_cast<LeftOutReason>(r));
    EXPECT_FALSE(summary.empty()) << "reason " << r;
    // insert reports false in `second` when the same text is already in the set.
    EXPECT_TRUE(summaries.insert(summary).second) << "reason " << r << " says what another says: " << summary;
  }
  // Ties the count to the last reason, so one added after it without raising the count fails here.
  EXPECT_EQ(static_cast<int>(LeftOutReason::kNotUtf8), kLeftOutReasonCount - 1) << "a reason the summary misses";
}

// A summary that names a limit names the one fitting applies.
struct LimitCase {
  const char* name;
  LeftOutReason reason;
  std::string limit;
};

// GoogleTest finds this by the type of its argument and prints the row's name instead of its
// bytes.
void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }

class LeftOutLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LeftOutLimitTest, TheSummaryNamesTheLimit) {
  const std::string summary = ReasonSummary(GetParam().reason);
  // The blanks on both sides keep 75 from matching inside 175 or 750.
  EXPECT_NE(summary.find(" " + GetParam().limit + " "), std::string::npos) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LeftOutLimitTest,
    ::testing::Values(LimitCase{"SourceBytes", LeftOutReason::kTooLong, std::to_string(kLongestSourceQuotation)},
                      LimitCase{"Lines", LeftOutReason::kTooManyLines, std::to_string(kQuotationLines)},
                      LimitCase{"FilledWord", LeftOutReason::kLongWord, std::to_string(kFilledWidth)},
                      LimitCase{"AttributionWord", LeftOutReason::kLongAttributionWord,
                                std::to_string(kAttributionWidth)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::quotes
