#ifndef DICTUMIX_INPUTS_QUOTE_RECORD_H_
#define DICTUMIX_INPUTS_QUOTE_RECORD_H_

#include "inputs/frame_geometry.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The byte that separates the fields of a quotation record.
inline constexpr unsigned char kFieldDelimiter = 254;
// The field that holds the attribution, a record's last shown field.
inline constexpr int kAttributionField = kRecordFields;

// Field n (from 1) of `record`, the fields being separated by `delimiter`:
// the bytes after the (n-1)-th delimiter up to the next one or the end. A
// missing field, a field number below 1 or an empty delimiter gives the
// empty Text. Cannot fail.
Text ExtractField(const Text& record, const Text& delimiter, int n);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_QUOTE_RECORD_H_
