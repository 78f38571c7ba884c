/*
 * Spells a 16-bit number once, in the constructor, into a fixed array that Bytes() views.
 */
#include "runtime/files/integer_form.h"

namespace dictumix {

IntegerForm::IntegerForm(std::int16_t value) {
  bytes_[length_++] = value < 0 ? '-' : ' ';
  // Widened to int before negating, so -32768 gives 32768 without overflow.
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::array<char, 5> digits{};
  std::size_t digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (digitCount > 0) bytes_[length_++] = digits[--digitCount];
  bytes_[length_++] = ' ';
  bytes_[length_++] = '\r';
  bytes_[length_++] = '\n';
}

}  // namespace dictumix
