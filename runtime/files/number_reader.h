#ifndef DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_
#define DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_

#include <cstdint>

#include "runtime/lines/line_scanner.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// Reads and converts the next number field of `input` (NumberField): it
// ends at a comma, a blank (the blanks and one comma or line end after it
// passed too) or a line end. `digit` tells whether it had a digit (none
// reads as 0). Failure 62 when only blanks or nothing are left, 6 or 13 from
// the conversion, 5 for a field longer than kLongestRawLine.
std::int16_t ReadNumber(LineInput& input, const FailureSubject& subject, FailureLocation where, bool& digit);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_NUMBER_READER_H_
