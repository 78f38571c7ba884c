#ifndef DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_
#define DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_

#include <array>
#include <cstdint>

namespace dictumix {

// The conversion of one number field read from a file into a signed 16-bit
// value. Fed the field's bytes in order, it reads an optional sign, decimal
// digits, an optional decimal point with more digits and an optional
// exponent (E or D, either case, an optional sign, digits); or, for a field
// beginning with "&", a hexadecimal number after &H or an octal one after &O
// or the "&" alone. A type mark % & ! or # may follow the number. Tabs and
// LFs are passed over; the first byte that cannot continue the number ends
// the conversion and the rest is ignored; a field without a digit is 0.
// Fractions are rounded to the nearest whole number, an exact half to the
// even one, exactly for any number of digits and any exponent: only the
// digits that decide the result are kept, so a field of any length costs
// the same small memory.
class NumberField {
 public:
  // What the field converts to.
  struct Result {
    int failure = 0;         // 0, 6 "Overflow" or 13 "Type mismatch"
    std::int16_t value = 0;  // the number when failure is 0
    bool digit = false;      // the number had a digit: a field without one is 0
  };

  // Takes the next byte of the field.
  void Feed(unsigned char byte);
  // The value of the bytes fed so far.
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
  // True when `byte` is a type mark and the number so far may take one.
  bool TakeMark(unsigned char byte);
  Result FinishRadix() const;
  Result FinishDecimal() const;

  State state_ = State::kStart;
  bool negative_ = false;        // a "-" led the number
  bool digitSeen_ = false;       // the mantissa has a digit (or the radix number has)
  bool pointSeen_ = false;       // a decimal point was written
  bool exponentSeen_ = false;    // an exponent letter was written
  unsigned char mark_ = 0;       // the type mark, 0 when none
  bool nonzeroSeen_ = false;     // a nonzero mantissa digit was met
  std::array<std::uint8_t, kKeptDigits> kept_{};  // significant digits from the first nonzero
  int keptCount_ = 0;            // how many of kept_ are in use
  bool restNonzero_ = false;     // a nonzero digit came after the kept ones
  std::int64_t position_ = 0;    // value = 0.kept... times 10 to this, before the exponent
  bool exponentNegative_ = false;  // the exponent's sign was "-"
  std::int64_t exponent_ = 0;    // the exponent's magnitude, held at a ceiling
  int radix_ = 0;                // 16 or 8 for the "&" forms
  std::uint64_t radixValue_ = 0;  // the radix number's value, held at a ceiling
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_NUMBER_FIELD_H_
