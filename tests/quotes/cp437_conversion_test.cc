/*
 * Checks AppendCp437Form by both of its results, the bytes it appends to a string and the
 * Cp437Outcome it returns. A table covers characters that get a form, whether one byte, several or
 * none; a second test covers those refused, and a third sends the glyphs of printable bytes back
 * through the conversion.
 */
#include "quotes/cp437_conversion.h"

#include <gtest/gtest.h>

#include "runtime/base/cp437.h"

namespace dictumix::quotes {
namespace {

struct FormCase {
  const char* name;
  char32_t character;
  // Empty for a character that is dropped, such as the soft hyphen, which still counts as
  // converted.
  std::string form;
  bool respelled = false;  // the form is a respelling, which import tells
};

class Cp437FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(Cp437FormTest, AppendsItsForm) {
  // The string starts filled so that a conversion which overwrote it, instead of appending, would
  // show.
  std::string out = "x";
  EXPECT_EQ(AppendCp437Form(GetParam().character, out),
            GetParam().respelled ? Cp437Outcome::kRespelled : Cp437Outcome::kConverted);
  EXPECT_EQ(out, "x" + GetParam().form);
}

// The same byte can come with either outcome: U+00DF owns byte E1 and is converted, while U+03B2
// only borrows it and is respelled. Punctuation such as curly quotes and dashes changes its look
// too, yet counts as converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp437FormTest,
    ::testing::Values(FormCase{"Ascii", U'A', "A"}, FormCase{"OwnLetter", 0xE9, "\x82"},
                      FormCase{"OwnBoxDrawing", 0x2554, "\xC9"}, FormCase{"OwnGreek", 0x03C0, "\xE3"},
                      FormCase{"LeftSingleQuote", 0x2018, "'"}, FormCase{"RightSingleQuote", 0x2019, "'"},
                      FormCase{"LeftDoubleQuote", 0x201C, "\""}, FormCase{"RightDoubleQuote", 0x201D, "\""},
                      FormCase{"LowDoubleQuote", 0x201E, "\""}, FormCase{"EnDash", 0x2013, "-"},
                      FormCase{"EmDash", 0x2014, "-"}, FormCase{"Ellipsis", 0x2026, "..."},
                      FormCase{"NoBreakSpace", 0x00A0, " "}, FormCase{"ThinSpace", 0x2009, " "},
                      FormCase{"SoftHyphen", 0x00AD, ""}, FormCase{"ByteOrderMark", 0xFEFF, ""},
                      FormCase{"LetterWithoutOwnByte", 0x00C1, "A", true}, FormCase{"Bullet", 0x2022, "\xF9", true},
                      FormCase{"Copyright", 0x00A9, "(c)", true}, FormCase{"Registered", 0x00AE, "(R)", true},
                      FormCase{"TradeMark", 0x2122, "(TM)", true}, FormCase{"SmallOe", 0x0153, "oe", true},
                      FormCase{"CapitalOe", 0x0152, "OE", true}, FormCase{"BetaAsSharpS", 0x03B2, "\xE1", true},
                      FormCase{"SharpSItself", 0x00DF, "\xE1"}, FormCase{"CheckMarkAsRoot", 0x2713, "\xFB", true},
                      FormCase{"HeavyCheckMark", 0x2714, "\xFB", true}, FormCase{"RightArrow", 0x2192, "->", true},
                      FormCase{"Thorn", 0x00FE, "th", true}, FormCase{"SCaron", 0x0160, "S", true},
                      FormCase{"ATilde", 0x00E3, "a", true}, FormCase{"Euro", 0x20AC, "EUR", true},
                      FormCase{"Minus", 0x2212, "-"}, FormCase{"Prime", 0x2032, "'"},
                      FormCase{"ModifierApostrophe", 0x02BC, "'"}),
    [](const auto& row) { return std::string(row.param.name); });

// The calls share one string, so the check at the end proves that no refusal appended anything.
TEST(Cp437ConversionTest, RefusesWhatTheQuoteFileCannotHold) {
  std::string out;
  // U+25A0 is the glyph of byte FE, which separates the fields of a record; written into a text it
  // would split it.
  EXPECT_EQ(AppendCp437Form(0x25A0, out), Cp437Outcome::kDelimiter);
  EXPECT_EQ(AppendCp437Form(U'\x1B', out), Cp437Outcome::kControl);
  EXPECT_EQ(AppendCp437Form(U'\x7F', out), Cp437Outcome::kControl);
  // A control character above ASCII, which a test for values below 32 and for 127 alone would let
  // through.
  EXPECT_EQ(AppendCp437Form(0x0085, out), Cp437Outcome::kControl);
  EXPECT_EQ(AppendCp437Form(0x263A, out), Cp437Outcome::kNoForm);  // the glyph of byte 1, a control byte
  EXPECT_EQ(AppendCp437Form(0x4E2D, out), Cp437Outcome::kNoForm);
  EXPECT_EQ(AppendCp437Form(0x1F600, out), Cp437Outcome::kNoForm);
  EXPECT_EQ(out, "");
}

// The range leaves out the control bytes below 32 and 127, the delimiter 254, and 255, the
// no-break space, which becomes a plain blank and so could not come back as itself.
TEST(Cp437ConversionTest, EveryPrintableByteComesBackFromItsOwnGlyph) {
  for (int byte = 32; byte <= 253; ++byte) {
    if (byte == 127) continue;
    std::string out;
    ASSERT_EQ(AppendCp437Form(Cp437CodePoint(static_cast<unsigned char>(byte)), out), Cp437Outcome::kConverted) << byte;
    EXPECT_EQ(out, std::string(1, static_cast<char>(byte))) << byte;
  }
}

}  // namespace
}  // namespace dictumix::quotes
