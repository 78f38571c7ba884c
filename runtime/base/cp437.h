#ifndef DICTUMIX_RUNTIME_BASE_CP437_H_
#define DICTUMIX_RUNTIME_BASE_CP437_H_

#include <string>
#include <string_view>

namespace dictumix {

// The Unicode character that code page 437 shows for `byte` on a PC text
// screen, in UTF-8 (one to three bytes): the pictographs for the bytes 1 to
// 31 (U+263A for 1, U+2190 for 27, ...), U+2302 for 127, the letters, box
// drawing and symbols for 128 to 255; byte 0 shows as a blank, U+0020.
// Never a control character: every byte has a printable glyph.
std::string_view Cp437Glyph(unsigned char byte);

// The code point of Cp437Glyph(byte): U+0020 for byte 0.
char32_t Cp437CodePoint(unsigned char byte);

// Appends the UTF-8 glyph of every byte of `bytes` to `out`.
void AppendCp437AsUtf8(std::string_view bytes, std::string& out);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_CP437_H_
