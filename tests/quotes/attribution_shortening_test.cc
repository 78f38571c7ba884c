/*
 * Runs ShortenAttribution over a table of attributions and checks the result it returns and, where
 * that is true, the text it leaves in its second argument. The rows cover a cut between words, a
 * text that fills the width exactly, a run of blanks, and words too long to fit.
 */
#include "quotes/attribution_shortening.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "quotes/fitted_quotation.h"
#include "tests/quotes/repeated_words.h"

namespace dictumix::quotes {
namespace {

using testing::RepeatedWords;

struct ShortenCase {
  const char* name;
  std::string attribution;
  bool shortened;
  // Compared only in rows where `shortened` is true; the other rows leave it empty.
  std::string out;
};

void PrintTo(const ShortenCase& row, std::ostream* out) { *out << row.name; }

class ShortenAttributionTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenAttributionTest, KeepsTheWholeWordsThatFit) {
  // No row expects this text, so a call that returns true without setting `out` fails the
  // comparison.
  std::string out = "before";
  EXPECT_EQ(ShortenAttribution(GetParam().attribution, out), GetParam().shortened);
  if (GetParam().shortened) {
    EXPECT_EQ(out, GetParam().out);
    EXPECT_LE(out.size(), static_cast<std::size_t>(kAttributionWidth));
  }
}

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
