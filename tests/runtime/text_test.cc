/*
 * Checks the byte string type Text at its edges: slices that reach past the end are cut short,
 * while negative counts, positions below 1 and results beyond 32767 bytes raise failure 5.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include "runtime/run_time_error.h"
#include "tests/support/raised_failure.h"

namespace dictumix {
namespace {

using testing::FailureOf;

TEST(TextTest, SlicesFollowTheLengthRules) {
  Text t("abcdef");
  EXPECT_EQ(t.Left(2), Text("ab"));
  EXPECT_EQ(t.Left(99), t);
  EXPECT_EQ(t.Right(2), Text("ef"));
  EXPECT_EQ(t.Right(99), t);
  // Positions count from 1, so position 2 is "b". Only "ef" is left from position 5, however many
  // bytes are asked for, and position 7, just past the six bytes, gives an empty text and no
  // failure.
  EXPECT_EQ(t.Middle(2, 3), Text("bcd"));
  EXPECT_EQ(t.Middle(5, 10), Text("ef"));
  EXPECT_EQ(t.Middle(7, 1), Text());
  EXPECT_EQ(t.Middle(3), Text("cdef"));
  EXPECT_EQ(t.MiddleBytes(2, 3), "bcd");
  EXPECT_EQ(t.MiddleBytes(5, 10), "ef");
  EXPECT_EQ(t.MiddleBytes(7, 1), "");
  EXPECT_EQ(Text::Blanks(0), Text());
  EXPECT_EQ(Text::Blanks(3), Text("   "));
  // The count comes first, then the byte: 205 is 0xCD.
  EXPECT_EQ(Text::Repeat(2, 205).Bytes(), "\xCD\xCD");
  EXPECT_EQ(Text::FromByte(254).Bytes(), "\xFE");
  EXPECT_EQ(t.At(1), 'a');
  Text assigned("old bytes");
  assigned.Assign("new");
  EXPECT_EQ(assigned, Text("new"));
}

TEST(TextTest, BadCountsAndPositionsAreFailureFive) {
  struct BadCase {
    const char* name;
    void (*operation)();
  };
  // Lambdas without captures convert to plain function pointers, so each case is one table row.
  // Most lie just past a limit: byte 256, position 3 of two bytes, length 32768.
  static const BadCase kCases[] = {
      {"negative blanks", [] { Text::Blanks(-1); }},
      {"negative repeat", [] { Text::Repeat(-2, 'x'); }},
      {"byte 256", [] { Text::FromByte(256); }},
      {"negative left", [] { Text("ab").Left(-1); }},
      {"negative right", [] { Text("ab").Right(-1); }},
      {"middle from 0", [] { Text("ab").Middle(0, 1); }},
      {"middle negative count", [] { Text("ab").Middle(1, -1); }},
      {"middle bytes from 0", [] { Text("ab").MiddleBytes(0, 1); }},
      {"middle bytes negative count", [] { Text("ab").MiddleBytes(1, -1); }},
      {"at past the end", [] { Text("ab").At(3); }},
      {"overwrite past the end", [] { Text t("ab"); t.Overwrite(2, "xy"); }},
      {"too long", [] { Text(std::string(32768, 'x')); }},
      {"join too long", [] { Text(std::string(32767, 'x')) + Text("y"); }},
      {"append byte too long", [] { Text(std::string(32767, 'x')).Append('y'); }},
      {"assign too long", [] { Text("ab").Assign(std::string(32768, 'x')); }},
  };
  for (const BadCase& c : kCases) EXPECT_EQ(FailureOf(c.operation), 5) << c.name;
}

TEST(TextTest, LongestTextFitsAndAFailedJoinChangesNothing) {
  // Starts one byte short, so that the single Append lands exactly on the limit of 32767.
  Text full(std::string(32766, 'x'));
  full.Append('y');
  EXPECT_EQ(full.Length(), Text::kMaxLength);
  // A full copy taken before the failing call, to show that Append throws before it alters the
  // text.
  Text before = full;
  EXPECT_THROW(full.Append(Text("z")), RunTimeError);
  EXPECT_EQ(full, before);
}

}  // namespace
}  // namespace dictumix
