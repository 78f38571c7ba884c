/*
 * Turns the bytes of one number field, fed one at a time, into a signed 16-bit value or a failure
 * number. Feed is a state machine that keeps only a few significant digits, their decimal
 * position, a capped exponent or a capped radix value, and the type mark. Finish does the
 * arithmetic on that state without changing it, by the radix path once radix_ is set and by the
 * decimal path otherwise. Range failures therefore show only in the result of Finish, while Feed
 * itself reports nothing.
 */
#include "runtime/lines/number_field.h"

#include "runtime/errors/run_time_error.h"

namespace dictumix {

namespace {

// Far beyond any exponent that leaves a 16-bit result, yet small enough
// that adding the digit position can never overflow.
constexpr std::int64_t kExponentCeiling = 1'000'000'000'000'000;
// Beyond any 32-bit value, so that a long radix number still overflows.
constexpr std::uint64_t kRadixCeiling = 0x1'0000'0000;

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

bool IsExponentLetter(unsigned char byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

bool IsMark(unsigned char byte) {
  return byte == '%' || byte == '&' || byte == '!' || byte == '#';
}

// -1 for no digit of `radix`.
int RadixDigit(unsigned char byte, int radix) {
  int digit = -1;
  if (IsDigit(byte)) {
    digit = byte - '0';
  } else if (byte >= 'A' && byte <= 'F') {
    digit = byte - 'A' + 10;
  } else if (byte >= 'a' && byte <= 'f') {
    digit = byte - 'a' + 10;
  }
  // An octal number ends at 8, since 8 < 8 fails and gives -1; a byte that is no digit at all
  // passes as -1.
  return digit < radix ? digit : -1;
}

bool FitsCounter(std::int64_t value) { return value >= -32768 && value <= 32767; }

// Narrows without a check, so the caller must have made sure that the value fits 16 bits.
NumberField::Result Value(std::int64_t value) {
  return NumberField::Result{0, static_cast<std::int16_t>(value)};
}

NumberField::Result Failure(int number) { return NumberField::Result{number, 0}; }

}  // namespace

void NumberField::Feed(unsigned char byte) {
  if (byte == '\t' || byte == '\n') return;  // passed over wherever they stand
  switch (state_) {
    case State::kStart:
      if (byte == '+' || byte == '-') {
        negative_ = byte == '-';
        state_ = State::kSign;
        return;
      }
      if (byte == '&') {
        state_ = State::kAmpersand;
        return;
      }
      // Without a sign the first byte is treated like one after a sign. An "&" is a radix prefix
      // only in kStart, so "-&H10" ends at the "&" with no digit.
      [[fallthrough]];
    case State::kSign:
      if (IsDigit(byte)) {
        TakeDigit(byte - '0', false);
        state_ = State::kInteger;
      } else if (byte == '.') {
        pointSeen_ = true;
        state_ = State::kFraction;
      } else {
        state_ = State::kDone;
      }
      return;
    case State::kInteger:
    case State::kFraction: {
      const bool fraction = state_ == State::kFraction;
      if (IsDigit(byte)) {
        TakeDigit(byte - '0', fraction);
      } else if (byte == '.' && !fraction) {
        pointSeen_ = true;
        state_ = State::kFraction;
      } else if (IsExponentLetter(byte) && digitSeen_) {
        exponentSeen_ = true;
        state_ = State::kExponentLetter;
      } else if (!TakeMark(byte)) {
        state_ = State::kDone;
      }
      return;
    }
    case State::kExponentLetter:
      if (byte == '+' || byte == '-') {
        exponentNegative_ = byte == '-';
        state_ = State::kExponentSign;
        return;
      }
      [[fallthrough]];
    case State::kExponentSign:
    case State::kExponentDigits:
      if (IsDigit(byte)) {
        TakeExponentDigit(byte - '0');
        state_ = State::kExponentDigits;
      } else if (!TakeMark(byte)) {
        state_ = State::kDone;
      }
      return;
    case State::kAmpersand:
      if (byte == 'H' || byte == 'h') {
        radix_ = 16;
        state_ = State::kRadixDigits;
        return;
      }
      // The radix is set before the letter test because the O may be left out: in "&17" the 1
      // falls through as the first octal digit, giving 15.
      radix_ = 8;
      state_ = State::kRadixDigits;
      if (byte == 'O' || byte == 'o') return;
      [[fallthrough]];
    case State::kRadixDigits:
      if (const int digit = RadixDigit(byte, radix_); digit >= 0) {
        TakeRadixDigit(digit);
      } else if (!TakeMark(byte)) {
        state_ = State::kDone;
      }
      return;
    case State::kDone:
      return;
  }
}

// Normalises the number to 0.d1d2... times 10 to position_: "12.5" keeps 1, 2, 5 with position 2,
// and "0.05" keeps 5 with position -1.
void NumberField::TakeDigit(int digit, bool fraction) {
  digitSeen_ = true;
  if (!nonzeroSeen_) {
    if (digit == 0) {
      // Leading zeros of the whole part count for nothing; those of the
      // fraction move the first significant digit further right.
      if (fraction) --position_;
      return;
    }
    nonzeroSeen_ = true;
  }
  if (!fraction) ++position_;
  // Whole digits past the sixth still raise position_ above; here they only record whether
  // something nonzero was lost, which can decide a tie.
  if (keptCount_ < kKeptDigits) {
    kept_[static_cast<std::size_t>(keptCount_++)] = static_cast<std::uint8_t>(digit);
  } else if (digit != 0) {
    restNonzero_ = true;
  }
}

// Capping after each digit keeps the next multiplication by 10 within 64 bits, however long the
// exponent is.
void NumberField::TakeExponentDigit(int digit) {
  exponent_ = exponent_ * 10 + digit;
  if (exponent_ > kExponentCeiling) exponent_ = kExponentCeiling;
}

void NumberField::TakeRadixDigit(int digit) {
  digitSeen_ = true;
  radixValue_ = radixValue_ * static_cast<std::uint64_t>(radix_) + static_cast<std::uint64_t>(digit);
  if (radixValue_ > kRadixCeiling) radixValue_ = kRadixCeiling;
}

// A mark counts only after a digit, and it ends the number.
bool NumberField::TakeMark(unsigned char byte) {
  if (!IsMark(byte) || !digitSeen_) return false;
  mark_ = byte;
  state_ = State::kDone;
  return true;
}

NumberField::Result NumberField::Finish() const {
  Result result = radix_ != 0 ? FinishRadix() : FinishDecimal();
  result.digit = digitSeen_;
  return result;
}

NumberField::Result NumberField::FinishRadix() const {
  // The bits of a plain or % number are those of a 16-bit integer, of a &
  // number those of a 32-bit one: &HFFFF is -1, &HFFFF& is 65535.
  if (mark_ == '&') {
    // The cap is itself the first value past 32 bits, so reaching it means overflow. Below it the
    // bits are read as signed: &HFFFFFFFF& is -1, while &H8000& is 32768 and overflows.
    if (radixValue_ >= kRadixCeiling) return Failure(failure::kOverflow);
    const auto wide = static_cast<std::int32_t>(static_cast<std::uint32_t>(radixValue_));
    return FitsCounter(wide) ? Value(wide) : Failure(failure::kOverflow);
  }
  if (radixValue_ > 0xFFFF) return Failure(mark_ == '%' ? failure::kTypeMismatch : failure::kOverflow);
  return Value(static_cast<std::int16_t>(static_cast<std::uint16_t>(radixValue_)));
}

NumberField::Result NumberField::FinishDecimal() const {
  const bool integerMark = mark_ == '%' || mark_ == '&';
  // The notation decides here, not the value: "5.%" and "1E2&" fail although both are whole.
  if (integerMark && (pointSeen_ || exponentSeen_)) return Failure(failure::kTypeMismatch);
  std::int64_t magnitude = 0;
  bool tooBig = false;
  if (nonzeroSeen_) {
    // The value is 0.d1 d2 d3 ... times 10 to `point`: the whole part is
    // the first `point` digits.
    const std::int64_t point = position_ + (exponentNegative_ ? -exponent_ : exponent_);
    if (point > kKeptDigits - 1) {
      tooBig = true;  // at least 100000
    } else if (point >= 0) {
      const int whole = static_cast<int>(point);
      // Places past the kept digits are zeros: "3E4" keeps one digit, has point 5 and gives 30000.
      for (int i = 0; i < whole; ++i) {
        magnitude = magnitude * 10 + (i < keptCount_ ? kept_[static_cast<std::size_t>(i)] : 0);
      }
      // Half goes to even: "2.5" gives 2, "3.5" gives 4, but "2.51" gives 3 because a nonzero
      // digit follows the 5.
      const int rounding = whole < keptCount_ ? kept_[static_cast<std::size_t>(whole)] : 0;
      bool beyond = restNonzero_;
      for (int i = whole + 1; i < keptCount_; ++i) beyond = beyond || kept_[static_cast<std::size_t>(i)] != 0;
      if (rounding > 5 || (rounding == 5 && (beyond || magnitude % 2 == 1))) ++magnitude;
    }
    // A point below 0 is a value below 0.1, which rounds to 0.
  }
  const std::int64_t value = negative_ ? -magnitude : magnitude;
  // Tested after rounding and with the sign: "32767.5" rounds to 32768 and fails, while "-32768.5"
  // rounds to -32768 and fits.
  if (tooBig || !FitsCounter(value)) return Failure(mark_ == '%' ? failure::kTypeMismatch : failure::kOverflow);
  return Value(value);
}

}  // namespace dictumix
