#ifndef DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_
#define DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_

#include <array>
#include <cstdint>

namespace dictumix {

// The conversion of one number field into a signed 16-bit value: a decimal
// number with point and exponent (E or D), or &H hexadecimal or &O (or &)
// octal, with an optional type mark % & ! #. Tabs and LFs are passed over;
// the first byte that cannot continue the number ends it; no digit is 0.
// Rounded to nearest, a half to even, exactly for any length and exponent:
// only the deciding digits are kept, so any field costs the same memory.
class NumberField {
 public:
  struct Result {
    int failure = 0;         // 0, 6 "Overflow" or 13 "Type mismatch"
    std::int16_t value = 0;
    bool digit = false;
  };

  void Feed(unsigned char byte);
  // Of the bytes fed so far.
  Result Finish() const;

 private:
  enum class State : std::uint8_t {
    kStart,           // nothing taken yet
    kSign,            // after the sign
    kInteger,         // in the digits before the point
    kFraction,        // after the point
    kExponentLetter,  // after E or D
    kExponentSign,    // after the exponent's sign
    kExponentDigits,  // in the exponent's digits
    kAmpersand,       // after a leading "&"
    kRadixDigits,     // in the digits of a hexadecimal or octal number
    kDone,            // the number has ended; the rest is ignored
  };

  // The significant digits kept: one more than the longest whole part that
  // fits (five digits), for the rounding digit.
  static constexpr int kKeptDigits = 6;

  void TakeDigit(int digit, bool fraction);
  void TakeExponentDigit(int digit);
  void TakeRadixDigit(int digit);
  bool TakeMark(unsigned char byte);
  Result FinishRadix() const;
  Result FinishDecimal() const;

  State state_ = State::kStart;
  bool negative_ = false;
  bool digitSeen_ = false;       // the mantissa (or the radix number) has a digit
  bool pointSeen_ = false;
  bool exponentSeen_ = false;
  unsigned char mark_ = 0;       // 0 when none
  bool nonzeroSeen_ = false;
  std::array<std::uint8_t, kKeptDigits> kept_{};  // from the first nonzero digit
  int keptCount_ = 0;
  bool restNonzero_ = false;     // a nonzero digit came after the kept ones
  std::int64_t position_ = 0;    // value = 0.kept... times 10 to this, before the exponent
  bool exponentNegative_ = false;
  std::int64_t exponent_ = 0;    // held at a ceiling
  int radix_ = 0;                // 16 or 8 for the "&" forms
  std::uint64_t radixValue_ = 0;  // held at a ceiling
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_
