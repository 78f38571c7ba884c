/*
 * Holds a UTF-8 decoder and encoder to hand-written byte strings, from one-byte to four-byte
 * characters, and pins down how malformed input is reported. Valid text is decoded and, at the
 * length boundaries, encoded back to the same bytes. The malformed rows feed one parameterized
 * test, which checks the fault's offset, the characters kept before it, and that the sequence
 * lookup returns length 0 there.
 */
#include "runtime/base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix {
namespace {

TEST(Utf8Test, DecodesEveryLength) {
  const std::string text = "a\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80";  // a é — 😀
  const Utf8Decoding decoded = DecodeUtf8(text);
  ASSERT_TRUE(decoded.valid);
  EXPECT_EQ(decoded.characters, std::u32string({U'a', 0xE9, 0x2014, 0x1F600}));
}

TEST(Utf8Test, DecodesTheEdgesOfEachLength) {
  struct EdgeCase {
    char32_t character;
    std::string bytes;
  };
  const EdgeCase cases[] = {
      {0x7F, "\x7F"},          {0x80, "\xC2\x80"},          {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},    {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(DecodeUtf8(c.bytes).characters, std::u32string(1, c.character));
    std::string encoded;
    AppendUtf8(c.character, encoded);
    EXPECT_EQ(encoded, c.bytes) << "the encoder gives the same edge bytes back";
    const Utf8Sequence sequence = Utf8SequenceAt(c.bytes, 0);
    if (c.character < 0x80) {
      EXPECT_EQ(sequence.length, 0u) << "an ASCII byte starts no multi-byte sequence";
    } else {
      EXPECT_EQ(sequence.length, c.bytes.size());
      EXPECT_EQ(sequence.character, c.character);
    }
  }
}

// The bytes before a fault must be ASCII, because the test also takes faultOffset as the number of
// characters decoded before it: "ab\xE2\x80" gives offset 2 and two characters. The offset names
// the first byte of the bad sequence, not the place where the bytes run out.
struct MalformedCase {
  const char* name;
  std::string bytes;
  std::size_t faultOffset;
};

class Utf8MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Utf8MalformedTest, StopsAtTheFault) {
  const Utf8Decoding decoded = DecodeUtf8(GetParam().bytes);
  EXPECT_FALSE(decoded.valid);
  EXPECT_EQ(decoded.faultOffset, GetParam().faultOffset);
  EXPECT_EQ(decoded.characters.size(), GetParam().faultOffset) << "the characters before the fault are kept";
  EXPECT_EQ(Utf8SequenceAt(GetParam().bytes, GetParam().faultOffset).length, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8MalformedTest,
    ::testing::Values(MalformedCase{"Latin1Byte", "caf\xE9", 3}, MalformedCase{"Truncated", "ab\xE2\x80", 2},
                      MalformedCase{"Overlong", "\xC0\xAF", 0}, MalformedCase{"OverlongThree", "x\xE0\x80\xAF", 1},
                      MalformedCase{"OverlongFour", "\xF0\x8F\xBF\xBF", 0},
                      MalformedCase{"Surrogate", "\xED\xA0\x80", 0}, MalformedCase{"BeyondRange", "\xF4\x90\x80\x80", 0},
                      MalformedCase{"LeadPastF4", "\xF5\x80\x80\x80", 0},
                      MalformedCase{"ContinuationMissing", "\xE2(\x94", 0},
                      MalformedCase{"LoneContinuation", "a\x80", 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Utf8Test, MultiByteSequenceAtTellsSequencesFromCodePage437Bytes) {
  // Offsets count bytes: the UTF-8 é fills 3 and 4, the space is 5, and 0x82 at 6 is a
  // continuation byte, which can start no sequence.
  const std::string text = "caf\xC3\xA9 \x82";  // UTF-8 é, then a lone code page 437 é
  EXPECT_EQ(MultiByteSequenceAt(text, 0), 0u);
  EXPECT_EQ(MultiByteSequenceAt(text, 3), 2u);
  EXPECT_EQ(MultiByteSequenceAt(text, 6), 0u);
}

}  // namespace
}  // namespace dictumix
