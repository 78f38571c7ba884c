#ifndef DICTUMIX_QUOTES_CP437_CONVERSION_H_
#define DICTUMIX_QUOTES_CP437_CONVERSION_H_

#include <string>

namespace dictumix::quotes {

// What became of one character converted to code page 437.
enum class Cp437Outcome {
  kConverted,   // its own byte or its typographic equivalent was appended
  kRespelled,   // the code page lacks it: its usual spelling in the code page was appended
  kNoForm,      // the code page has no byte and no near form for it
  kControl,     // a control character (below U+0020, U+007F to U+009F)
  kDelimiter,   // the square ■, which the quote file keeps for the delimiter
};

// Appends the code page 437 form of `character` to `out`: the byte the code
// page shows it with; for the usual typographic characters their nearest
// form (curly quotes and primes become straight ones, dashes and the minus
// a hyphen, the ellipsis three full stops, the non-breaking and other
// spaces a blank); for invisible format characters (soft hyphen,
// zero-width space, byte order mark) nothing; for other letters and signs
// the code page lacks, their usual spelling in it (a respelling: ã a,
// © (c), € EUR). Only bytes 32 to 126 and 128 to 253 are ever appended:
// no control byte, no 127, no delimiter, and U+00A0 becomes a blank rather
// than byte 255. On any other outcome `out` is unchanged.
Cp437Outcome AppendCp437Form(char32_t character, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CP437_CONVERSION_H_
