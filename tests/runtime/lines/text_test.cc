/*
 * Checks a byte string whose positions count from 1 and whose length may reach 32767. Reading past
 * the end gives the bytes that are there, while writing past the end, a negative count or too long
 * a result raises failure 5. The tests go from building and reading, through changes in place, to
 * the refused calls, and end at the longest length, where a refused change must leave the old
 * bytes whole.
 */
#include "runtime/lines/text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "tests/support/raised_failure.h"

namespace dictumix {
namespace {

using testing::FailureOf;

TEST(TextTest, BuildingAndViewingFollowTheLengthRules) {
  const Text t("abcdef");
  EXPECT_EQ(t.Length(), 6);
  EXPECT_FALSE(t.Empty());
  EXPECT_TRUE(Text().Empty());
  EXPECT_EQ(t.MiddleBytes(1, 1), "a");
  EXPECT_EQ(t.MiddleBytes(2, 3), "bcd");
  // Ten bytes from position 5 of six are cut to the two that exist; position 7, just past the end,
  // gives an empty result and no failure.
  EXPECT_EQ(t.MiddleBytes(5, 10), "ef");
  EXPECT_EQ(t.MiddleBytes(6, 1), "f");
  EXPECT_EQ(t.MiddleBytes(7, 1), "");
  EXPECT_EQ(t.MiddleBytes(2, 0), "");
  EXPECT_EQ(Text::Blanks(0), Text());
  EXPECT_EQ(Text::Blanks(3), Text("   "));
  EXPECT_EQ(Text::Repeat(2, 205).Bytes(), "\xCD\xCD");
  EXPECT_EQ(Text::FromByte(254).Bytes(), "\xFE");
  EXPECT_EQ(Text::FromByte(0).Bytes(), std::string(1, '\0'));
  // The count of 3 is passed because a std::string built from the bare literal would stop at the
  // NUL.
  EXPECT_EQ(Text(std::string("a\0b", 3)).Length(), 3) << "a NUL byte is a byte like any other";
}

TEST(TextTest, ChangingKeepsTheBytesAroundTheChange) {
  Text t("ab");
  t.Append(Text("cd")).Append(static_cast<unsigned char>('e')).Append(std::string_view("fg"));
  EXPECT_EQ(t, Text("abcdefg"));
  t.Overwrite(1, "X");
  t.Overwrite(6, "YZ");
  EXPECT_EQ(t, Text("XbcdeYZ"));
  t.Overwrite(3, "");
  EXPECT_EQ(t, Text("XbcdeYZ"));
  Text assigned("old bytes");
  assigned.Assign("new");
  EXPECT_EQ(assigned, Text("new"));
  assigned.Clear();
  EXPECT_TRUE(assigned.Empty());
  // A reservation above the longest length is accepted, since the limit holds for the bytes
  // stored.
  assigned.Reserve(Text::kMaxLength + 10);
  EXPECT_TRUE(assigned.Empty()) << "reserving changes nothing";
}

TEST(TextTest, BadCountsAndPositionsAreFailureFive) {
  struct BadCase {
    const char* name;
    void (*operation)();
  };
  static const BadCase kCases[] = {
      {"negative blanks", [] { Text::Blanks(-1); }},
      {"negative repeat", [] { Text::Repeat(-2, 'x'); }},
      {"repeat too long", [] { Text::Repeat(32768, 'x'); }},
      {"byte 256", [] { Text::FromByte(256); }},
      {"byte -1", [] { Text::FromByte(-1); }},
      {"middle bytes from 0", [] { Text("ab").MiddleBytes(0, 1); }},
      {"middle bytes negative count", [] { Text("ab").MiddleBytes(1, -1); }},
      {"overwrite past the end", [] { Text t("ab"); t.Overwrite(2, "xy"); }},
      {"overwrite from 0", [] { Text t("ab"); t.Overwrite(0, "x"); }},
      {"too long", [] { Text(std::string(32768, 'x')); }},
      {"append text too long", [] { Text(std::string(32767, 'x')).Append(Text("y")); }},
      {"append byte too long", [] { Text(std::string(32767, 'x')).Append('y'); }},
      {"append bytes too long", [] { Text(std::string(32767, 'x')).Append(std::string_view("y")); }},
      {"assign too long", [] { Text("ab").Assign(std::string(32768, 'x')); }},
  };
  for (const BadCase& c : kCases) EXPECT_EQ(FailureOf(c.operation), 5) << c.name;
}

TEST(TextTest, LongestTextFitsAndAFailedChangeChangesNothing) {
  // One byte short of the limit, so that the append lands exactly on 32767 and must still succeed.
  Text full(std::string(32766, 'x'));
  full.Append('y');
  EXPECT_EQ(full.Length(), Text::kMaxLength);
  const Text before = full;
  EXPECT_THROW(full.Append(Text("z")), RunTimeError);
  EXPECT_EQ(full, before);
  EXPECT_THROW(full.Assign(std::string(32768, 'z')), RunTimeError);
  EXPECT_EQ(full, before);
  // The first z would fit at position 32767 and the second would not, so this catches an overwrite
  // that stores bytes before it checks the length.
  EXPECT_THROW(full.Overwrite(32767, "zz"), RunTimeError);
  EXPECT_EQ(full, before);
}

}  // namespace
}  // namespace dictumix
