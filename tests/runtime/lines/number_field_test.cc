/*
 * Checks how the bytes of a numeric field become a 16-bit integer. Each case feeds its field one
 * byte at a time to a new NumberField and looks at the Result that Finish returns. One table lists
 * fields that convert, with failure 0 and a value; the other lists fields that end in failure 6 or
 * 13.
 */
#include "runtime/lines/number_field.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

NumberField::Result Convert(const std::string& field) {
  NumberField number;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (const char byte : field) number.Feed(static_cast<unsigned char>(byte));
  return number.Finish();
}

struct ValueCase {
  std::string field;
  int value;
};

TEST(NumberFieldTest, ConvertsDecimalNumbersRoundingHalfToEven) {
  const std::string manyZeros(30000, '0');
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, but a nonzero digit however far
  // behind the 5 breaks the tie. Rounding comes before the range check: -32768.5 becomes -32768
  // and fits. The exponent has to count against all 30000 zeros: "15E30001" behind them is 1.5,
  // hence 2.
  const ValueCase kCases[] = {
      {"", 0},
      {"5", 5},
      {"-7", -7},
      {"+12", 12},
      {"007", 7},
      {"2.5", 2},
      {"3.5", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"-2.5", -2},
      {"2.4999", 2},
      {"2.5000001", 3},
      {"2.50000000000000000000000000000001", 3},
      {"32766.5", 32766},
      {"32767.4", 32767},
      {"-32768", -32768},
      {"-32768.5", -32768},
      {"-32767.5", -32768},
      {".5", 0},
      {".51", 1},
      {"5.", 5},
      {"-0", 0},
      {"-0.4", 0},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D2", 100},
      {"25d-1", 2},
      {"35E-1", 4},
      {"12.5E1", 125},
      {"1E+4", 10000},
      {"3.2767E4", 32767},
      {"1E-400", 0},
      {"0E999999999999999999999", 0},
      {"5E-99999999999999999999999", 0},
      {"1E", 1},
      {"1E+", 1},
      {"1Ex", 1},
      {manyZeros + "7", 7},
      {"0." + manyZeros + "1E30001", 1},
      {"0." + manyZeros + "15E30001", 2},
      {"1" + manyZeros + "E-30000", 1},
      {"1\t2", 12},
      {"1\n2", 12},
      {"12abc", 12},
      {"1.2.3", 1},
      {"1-2", 1},
      {"-", 0},
      {"abc", 0},
      {"E5", 0},
      {"-&HFF", 0},
      {"12%", 12},
      {"-32768%", -32768},
      {"12&", 12},
      {"2.5!", 2},
      {"7#", 7},
      {"12%34", 12},
      {"%", 0},
      {"&HFF", 255},
      {"&hff", 255},
      {"&H7FFF", 32767},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H", 0},
      {"&HG", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&", 0},
      {"&HFF%", 255},
      {"&HFF&", 255},
      {"&HFFFFFFFF&", -1},
      {"&H0000000000FF", 255},
  };
  for (const ValueCase& c : kCases) {
    const NumberField::Result result = Convert(c.field);
    // Many cases expect 0, so the value alone would not show that a field converted. The label is
    // cut to 40 bytes because some fields run past 30000.
    EXPECT_EQ(result.failure, 0) << testing::Escaped(c.field.substr(0, 40));
    EXPECT_EQ(result.value, c.value) << testing::Escaped(c.field.substr(0, 40));
  }
}

TEST(NumberFieldTest, OverflowAndTypeMismatch) {
  struct BadCase {
    std::string field;
    int failure;
  };
  // 327675E-1 is 32767.5, whose even neighbour 32768 is out of range. &HFFFF alone is -1, but with
  // & it is 65535 and fails. A % turns the failure of 40000 from 6 into 13.
  const BadCase kCases[] = {
      {"40000", 6},
      {"32768", 6},
      {"-32769", 6},
      {"32767.5", 6},
      {"327675E-1", 6},
      {"-32768.6", 6},
      {"99999.9", 6},
      {"1E400", 6},
      {"1E999999999999999999999999", 6},
      {std::string(30000, '9'), 6},
      {std::string(30000, '1') + "E-29994", 6},
      {"40000!", 6},
      {"40000&", 6},
      {"&H10000", 6},
      {"&HFFFF&", 6},
      {"&H100000000&", 6},
      {"1.5%", 13},
      {"1.0%", 13},
      {"1E2%", 13},
      {"1E%", 13},
      {"1.5&", 13},
      {"2E1&", 13},
      {"40000%", 13},
      {"&H10000%", 13},
  };
  for (const BadCase& c : kCases) {
    EXPECT_EQ(Convert(c.field).failure, c.failure) << testing::Escaped(c.field.substr(0, 40));
  }
}

}  // namespace
}  // namespace dictumix
