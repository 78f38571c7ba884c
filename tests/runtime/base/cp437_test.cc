/*
 * Checks how the 256 byte values map to characters, against a chart written out in full and a
 * shorter list of code points. The code point, the UTF-8 glyph and the appended text are compared
 * for the same byte, so the three ways of asking cannot drift apart. A last pass looks at the
 * glyphs' own bytes, to be sure that showing one sends no ASCII control byte.
 */
#include "runtime/base/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/base/utf8.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

// Code page 437 as a PC text screen shows it, 16 bytes a row, written out
// from the code page's chart: byte 0 as a blank, the pictographs of 1 to 31,
// ASCII, the house of 127, then the letters, box drawing and symbols up to
// the no-break space of 255.
constexpr std::u32string_view kCodePage437[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    U" !\"#$%&'()*+,-./",
    U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO",
    U"PQRSTUVWXYZ[\\]^_",
    U"`abcdefghijklmno",
    U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ",
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    U"áíóúñÑªº¿⌐¬½¼¡«»",
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    U"αßΓπΣσµτΦΘΩδ∞φε∩",
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// The high half of a byte picks the row and the low half the place in it: 186 is row 11, place 10,
// the double vertical line.
TEST(Cp437Test, EveryByteHasTheCharacterOfTheCodePageChart) {
  for (int row = 0; row < 16; ++row) {
    // A character lost from a row would shift its neighbours or put the last index past the end,
    // so the test stops here.
    ASSERT_EQ(kCodePage437[row].size(), 16u) << "row " << row;
  }
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t expected = kCodePage437[byte / 16][static_cast<std::size_t>(byte % 16)];
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437CodePoint(b)), static_cast<std::uint32_t>(expected))
        << "byte 0x" << std::hex << std::uppercase << byte;
    const std::string_view glyph = Cp437Glyph(b);
    // Decoding must give exactly one character, whatever number of bytes the glyph takes.
    EXPECT_EQ(DecodeUtf8(glyph).characters, std::u32string(1, expected))
        << "byte 0x" << std::hex << std::uppercase << byte << " shows as " << Escaped(glyph);
    std::string appended;
    AppendCp437AsUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1), appended);
    EXPECT_EQ(appended, glyph) << "byte 0x" << std::hex << std::uppercase << byte;
  }
}

// The expected characters are mostly escapes, so a look-alike typed into the chart by mistake
// would disagree with this list.
TEST(Cp437Test, BytesShowTheirCodePageCharacters) {
  struct GlyphCase {
    int byte;
    const char* utf8;
  } cases[] = {
      {0, " "},          {1, "\u263A"},  {2, "\u263B"},  {7, "\u2022"},  {8, "\u25D8"},
      {10, "\u25D9"},    {27, "\u2190"}, {31, "\u25BC"}, {65, "A"},      {127, "\u2302"},
      {128, "\u00C7"},   {176, "\u2591"}, {186, "\u2551"}, {187, "\u2557"}, {196, "\u2500"},
      {201, "\u2554"},   {205, "\u2550"}, {219, "\u2588"}, {224, "\u03B1"}, {254, "\u25A0"},
      {255, "\u00A0"},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(c.byte)), c.utf8) << "byte " << c.byte;
  }
}

TEST(Cp437Test, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    // An empty glyph would pass the loop below without a single check.
    ASSERT_FALSE(glyph.empty()) << "byte " << byte;
    for (char ch : glyph) {
      // Bytes of a multi-byte glyph are 0x80 or more and would be negative in a signed char,
      // failing the comparison with 0x20.
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << byte << " gives " << Escaped(glyph);
    }
    // 127 is left out because it shows as the house, not as itself.
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte))) << "ASCII shows as itself";
    }
  }
}

}  // namespace
}  // namespace dictumix
