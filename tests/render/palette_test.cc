/*
 * Compares the colour strings FillPalette puts into the run state with literals, first all 24 by
 * position and then five by their named index. The position matters because the named constants
 * are plain indexes into Palette.
 */
#include "render/palette.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_fixture.h"

namespace dictumix {
namespace {

TEST(PaletteTest, HoldsTheTwentyFourColourStrings) {
  // The first sixteen strings are 7 bytes long and the last eight 5. The line sizes in the other
  // render tests rest on these lengths: a framed ANSI line has three pairs of them, 3 * 12 + 79 +
  // 2 = 117.
  static const char* const kEntries[24] = {
      "\x1B\x5B\x30\x3B\x33\x30\x6D", "\x1B\x5B\x30\x3B\x33\x31\x6D",
      "\x1B\x5B\x30\x3B\x33\x32\x6D", "\x1B\x5B\x30\x3B\x33\x33\x6D",
      "\x1B\x5B\x30\x3B\x33\x34\x6D", "\x1B\x5B\x30\x3B\x33\x35\x6D",
      "\x1B\x5B\x30\x3B\x33\x36\x6D", "\x1B\x5B\x30\x3B\x33\x37\x6D",
      "\x1B\x5B\x31\x3B\x33\x30\x6D", "\x1B\x5B\x31\x3B\x33\x31\x6D",
      "\x1B\x5B\x31\x3B\x33\x32\x6D", "\x1B\x5B\x31\x3B\x33\x33\x6D",
      "\x1B\x5B\x31\x3B\x33\x34\x6D", "\x1B\x5B\x31\x3B\x33\x35\x6D",
      "\x1B\x5B\x31\x3B\x33\x36\x6D", "\x1B\x5B\x31\x3B\x33\x37\x6D",
      "\x1B\x5B\x34\x30\x6D",         "\x1B\x5B\x34\x31\x6D",
      "\x1B\x5B\x34\x32\x6D",         "\x1B\x5B\x34\x33\x6D",
      "\x1B\x5B\x34\x34\x6D",         "\x1B\x5B\x34\x35\x6D",
      "\x1B\x5B\x34\x36\x6D",         "\x1B\x5B\x34\x37\x6D",
  };
  testing::RunFixture f;
  FillPalette(f.state);
  for (std::size_t entry = 0; entry < 24; ++entry) {
    EXPECT_EQ(f.state.Palette[entry].Bytes(), kEntries[entry])
        << "entry " << entry << ": " << testing::Escaped(f.state.Palette[entry].Bytes());
  }
}

TEST(PaletteTest, NamedEntriesAreTheBulletinColours) {
  struct NamedCase {
    const char* name;
    int entry;
    const char* bytes;
  };
  static const NamedCase kCases[] = {
      {"subtitle", kPaletteBrightGreen, "\x1B[1;32m"},
      {"title and quotations", kPaletteBrightYellow, "\x1B[1;33m"},
      {"frame", kPaletteBrightCyan, "\x1B[1;36m"},
      {"attribution", kPaletteBrightWhite, "\x1B[1;37m"},
      {"background", kPaletteBlueBackground, "\x1B[44m"},
  };
  testing::RunFixture f;
  FillPalette(f.state);
  for (const NamedCase& c : kCases) {
    // This fails if a constant or the order of the palette changes without the other.
    EXPECT_EQ(f.state.Palette[static_cast<std::size_t>(c.entry)].Bytes(), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
