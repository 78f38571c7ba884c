/*
 * Parses one number field from a LineInput, byte by byte. ReadNumber skips leading blanks, feeds
 * bytes to a NumberField up to a delimiter, passes that delimiter and only then converts. Nothing
 * but the input's position carries over, so repeated calls walk through the fields in order.
 */
#include "runtime/files/number_reader.h"

#include <cstddef>

#include "runtime/paths/file_failures.h"
#include "runtime/lines/number_field.h"

namespace dictumix {

using line_byte::kCarriageReturn;
using line_byte::kLineFeed;

std::int16_t ReadNumber(LineInput& input, const FailureSubject& subject, FailureLocation where, bool& digit) {
  // Passes the ready byte; a number spanning more bytes than a line may
  // (a device of endless NUL bytes) is failure 5.
  std::size_t taken = 0;
  // Leading blanks and delimiters count towards the limit too, not just the field's own bytes.
  const auto take = [&] {
    if (++taken > kLongestRawLine) throw NumberFailure(failure::kIllegalFunctionCall, subject, where);
    ++input.next;
  };
  while (input.HaveByte(where) && input.Peek() == ' ') take();
  if (!input.HaveByte(where)) throw NumberFailure(failure::kInputPastEnd, subject, where);
  NumberField field;
  bool blankEnded = false;
  bool afterLineFeed = false;  // the last byte read is an LF of the field
  while (input.HaveByte(where)) {
    const unsigned char byte = input.Peek();
    take();
    if (byte == ' ') {
      blankEnded = true;
      break;
    }
    if (byte == ',') break;
    if (byte == kCarriageReturn) {
      // A CR right after an LF does not end the field: in LF CR CR only the second CR does.
      if (afterLineFeed) {
        afterLineFeed = false;
        continue;
      }
      if (input.HaveByte(where) && input.Peek() == kLineFeed) take();
      break;
    }
    afterLineFeed = byte == kLineFeed;
    if (byte != 0) field.Feed(byte);
  }
  // In "12 ,5" the comma goes too, so the next call starts at 5 instead of reading an empty field.
  if (blankEnded) {
    while (input.HaveByte(where) && input.Peek() == ' ') take();
    if (input.HaveByte(where)) {
      if (input.Peek() == ',') {
        take();
      } else if (input.Peek() == kCarriageReturn) {
        take();
        if (input.HaveByte(where) && input.Peek() == kLineFeed) take();
      }
    }
  }
  const NumberField::Result result = field.Finish();
  // The delimiter is already passed, so a call after this failure starts at the next field;
  // `digit` is left untouched.
  if (result.failure != 0) throw NumberFailure(result.failure, subject, where);
  digit = result.digit;
  return result.value;
}

}  // namespace dictumix
