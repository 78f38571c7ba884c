/*
 * Checks the text form of 16-bit integers: a blank or a minus sign, the digits, a blank and CR LF,
 * from -32768 up to 32767.
 */
#include "runtime/files/integer_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace dictumix {
namespace {

TEST(IntegerFormTest, SignDigitsBlankAndLineEnd) {
  static const struct {
    std::int16_t value;
    std::string_view form;
  } kCases[] = {
      {7, " 7 \r\n"},         {0, " 0 \r\n"},          {-4, "-4 \r\n"},
      {10, " 10 \r\n"},       {32767, " 32767 \r\n"},  {-32768, "-32768 \r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(IntegerForm(c.value).Bytes(), c.form) << c.value;
}

}  // namespace
}  // namespace dictumix
