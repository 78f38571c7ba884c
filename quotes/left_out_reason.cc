/*
 * Maps each reason for leaving a quotation out to the phrase that the import summary puts after
 * its count.
 */
#include "quotes/left_out_reason.h"

namespace dictumix::quotes {

const char* ReasonSummary(LeftOutReason reason) {
  switch (reason) {
    case LeftOutReason::kNoText:
      return "with no text";
    case LeftOutReason::kTooLong:
      // The number repeats kLongestSourceQuotation as text, so the two must be changed together.
      return "longer than 65536 bytes";
    case LeftOutReason::kLinesChanged:
      return "that fit only with their line breaks changed";
    case LeftOutReason::kTooManyLines:
      return "longer than 6 lines";
    case LeftOutReason::kLongWord:
      return "with a word longer than 75 characters";
    case LeftOutReason::kLongAttributionWord:
      return "with an attribution word longer than 75 characters";
    case LeftOutReason::kNoCp437Form:
      return "with a character that code page 437 lacks";
    case LeftOutReason::kControlCharacter:
      return "with a control character";
    case LeftOutReason::kDelimiter:
      return "with the delimiter square";
    case LeftOutReason::kSeparatorLine:
      return "with a line holding only %";
    case LeftOutReason::kNotUtf8:
      return "not in UTF-8";
  }
  // Reached only for a value that is no enumerator; with no default case, compilers can warn when
  // a new reason lacks its phrase.
  return "";
}

}  // namespace dictumix::quotes
