/*
 * Checks ConvertLine, which turns one UTF-8 line into code page 437 or refuses it with a reason,
 * by two tables of rows. Rows of the first table go through a test body that compares the
 * converted bytes and the respelled characters; rows of the second go through one that compares
 * the reason, the column and a part of the detail. Columns count the source's characters from 1. A
 * new case needs only a new row, with a name not yet used in its table.
 */
#include "quotes/line_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace dictumix::quotes {
namespace {

struct ConvertedCase {
  const char* name;
  std::string line;       // UTF-8
  std::string converted;  // code page 437
  // A row that leaves this out still makes a claim: the empty string is compared too, so no
  // character may be reported as respelled.
  std::string respelled = "";  // each character respelled: "COLUMN:U+XXXX=FORM "
};

void PrintTo(const ConvertedCase& row, std::ostream* out) { *out << row.name; }

class LineConvertedTest : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(LineConvertedTest, Converts) {
  // Both outputs start with old contents, so a conversion that appended to them, or left the list
  // alone on a line without respellings, fails the comparisons below.
  std::string out = "left over from the line before";
  std::vector<Respelling> respelled = {{1, U'x', "left over"}};
  const LineConversion conversion = ConvertLine(GetParam().line, out, respelled);
  ASSERT_TRUE(conversion.ok) << conversion.detail;
  EXPECT_EQ(out, GetParam().converted);
  std::string named;
  for (const Respelling& r : respelled) {
    named += std::to_string(r.column) + ":" + CharacterName(r.character) + "=" + r.form + " ";
  }
  EXPECT_EQ(named, GetParam().respelled);
}

// In TabAfterText, ab takes two places, so the tab adds six blanks to reach eight. In
// OverstruckWithTabs the two backspaces go back over a and b, x and y replace them, and the tab's
// eight blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineConvertedTest,
    ::testing::Values(
        ConvertedCase{"TrailingBlanksCut", "  two  ", "  two"},
        ConvertedCase{"TabsToTheNextStop", "\tA\tB", "        A       B"},
        ConvertedCase{"TabAfterText", "ab\tc", "ab      c"},
        // A tab stop counts characters, not the bytes of their UTF-8 forms.
        ConvertedCase{"TabAfterAConvertedCharacter", "\xC3\xA9\tx", "\x82       x"},
        ConvertedCase{"TypographicCharacters",
                      "\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xE2\x80\xA6", "\"Yes\" - it's..."},
        ConvertedCase{"NoBreakSpaceAndAccent", "Caf\xC3\xA9\xC2\xA0Owner", "Caf\x82 Owner"},
        ConvertedCase{"Overstruck", "_\bb_\bo_\bl_\bd and N\bNo", "bold and No"},
        ConvertedCase{"OverstruckWithTabs", "\tab\b\bxy", "        xy"},
        ConvertedCase{"InvisibleCharactersDropped", "\xC2\xAD\xE2\x80\x8B", ""},
        ConvertedCase{"OnlyBlanks", " \t ", ""},
        // Typographic forms are not respellings; letters and signs the code
        // page lacks are, each at its column.
        ConvertedCase{"RespelledLetterAndSign", "p\xC3\xA3o \xE2\x80\x94 \xC2\xA9 2024", "pao - (c) 2024",
                      "2:U+00E3=a 7:U+00A9=(c) "},
        ConvertedCase{"RespelledAfterATabAndOverstriking", "\tx\b\xC5\x93", "        oe", "4:U+0153=oe "}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusedCase {
  const char* name;
  std::string line;
  LeftOutReason reason;
  int column;          // the column given for a character without a form, else 0
  std::string detail;  // a part of the detail
};

void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.name; }

class LineRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(LineRefusedTest, IsRefusedWithItsReason) {
  std::string out;
  std::vector<Respelling> respelled;
  const LineConversion conversion = ConvertLine(GetParam().line, out, respelled);
  EXPECT_FALSE(conversion.ok);
  EXPECT_EQ(conversion.reason, GetParam().reason) << conversion.detail;
  // Compared for each row, so a refusal for a reason other than a missing form has to give column
  // 0.
  EXPECT_EQ(conversion.column, GetParam().column);
  EXPECT_NE(conversion.detail.find(GetParam().detail), std::string::npos) << conversion.detail;
}

// In NoFormAfterTabAndBackspaces the tab is 1, a and b are 2 and 3, the backspaces 4 and 5, x and
// y 6 and 7 and the blank 8, which puts the refused character at 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineRefusedTest,
    ::testing::Values(
        RefusedCase{"NoCodePageForm", "\xE4\xB8\xAD", LeftOutReason::kNoCp437Form, 1, "\xE4\xB8\xAD (U+4E2D)"},
        RefusedCase{"NoFormAfterConvertedOnes", "ab \xC3\xA9 \xE2\x98\x83", LeftOutReason::kNoCp437Form, 6,
                    "\xE2\x98\x83 (U+2603) has no code page 437 form"},
        // Columns count the source's characters, tab and backspaces too.
        RefusedCase{"NoFormAfterTabAndBackspaces", "\tab\b\bxy \xE2\x98\x83", LeftOutReason::kNoCp437Form, 9,
                    "(U+2603)"},
        RefusedCase{"ControlCharacter", "bell\a", LeftOutReason::kControlCharacter, 0, "U+0007"},
        // DEL is a control character on a line of ASCII alone too, never byte 127.
        RefusedCase{"DeleteOnAnAsciiLine", "plain ASCII \x7F here", LeftOutReason::kControlCharacter, 0, "U+007F"},
        RefusedCase{"DeleteBesideOtherCharacters", "caf\xC3\xA9\x7F", LeftOutReason::kControlCharacter, 0, "U+007F"},
        RefusedCase{"Delimiter", "a \xE2\x96\xA0 b", LeftOutReason::kDelimiter, 0, "U+25A0"},
        RefusedCase{"NotUtf8", "caf\xE9", LeftOutReason::kNotUtf8, 0, "0xE9"},
        RefusedCase{"NotUtf8AmongControls", "a\bb\xFF", LeftOutReason::kNotUtf8, 0, "0xFF"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::quotes
