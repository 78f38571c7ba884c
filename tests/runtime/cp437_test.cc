/*
 * Checks the UTF-8 text that Cp437Glyph gives for a byte, by samples from the code page and by a
 * walk over all 256 values.
 */
#include "runtime/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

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
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    ASSERT_FALSE(glyph.empty()) << "byte " << byte;
    // The check goes byte by byte through the UTF-8 form: the arrow for byte 27 is E2 86 90, three
    // bytes above 0x7F, and so passes.
    for (char ch : glyph) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << byte << " gives " << Escaped(glyph);
    }
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte))) << "ASCII shows as itself";
    }
  }
}

}  // namespace
}  // namespace dictumix
