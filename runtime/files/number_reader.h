#ifndef DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_
#define DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_

#include <cstdint>

#include "runtime/lines/line_scanner.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// Reads the next number field of `input` and converts it (NumberField):
// leading blanks are passed over; the field ends at a comma, a blank (then
// the blanks after it and one comma or line end are passed too) or a line
// end (CR, CR LF, or LF then CR); NUL bytes are dropped. `digit` tells
// whether the field had a digit (a field without one reads as 0). Failure
// 62 when only blanks or nothing are left, 6 or 13 as the conversion
// gives, and 5 for a number spanning more bytes than a line may, its end
// included (kLongestRawLine); each names `subject`, at `where`.
std::int16_t ReadNumber(LineInput& input, const FailureSubject& subject, FailureLocation where, bool& digit);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_
