#ifndef DICTUMIX_INPUTS_QUOTE_RECORD_H_
#define DICTUMIX_INPUTS_QUOTE_RECORD_H_

#include <string>
#include <string_view>

#include "inputs/frame_geometry.h"
#include "runtime/lines/text.h"

namespace dictumix {

inline constexpr unsigned char kFieldDelimiter = 254;
// A record's last shown field.
inline constexpr int kAttributionField = kRecordFields;

// Field n (from 1); empty for a missing field, an n below 1 or an empty
// delimiter. Cannot fail.
Text ExtractField(const Text& record, const Text& delimiter, int n);

// True when `record`, read as one line, holds a line of "%" alone among
// lines ended by LF: a fortune file named as the quote file, which reads as
// one record.
bool LooksLikeFortuneText(std::string_view record);

// That it looks like a fortune file, and the commands that make the quote
// file from it.
std::string FortuneFileAdvice(const std::string& quoteName);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_QUOTE_RECORD_H_
