#ifndef DICTUMIX_RUNTIME_BASE_CP437_H_
#define DICTUMIX_RUNTIME_BASE_CP437_H_

#include <string>
#include <string_view>

namespace dictumix {

// The UTF-8 of the character code page 437 shows for `byte` on a PC text
// screen (the pictographs for 1 to 31, U+2302 for 127; a blank for 0):
// never a control character.
std::string_view Cp437Glyph(unsigned char byte);

// The code point of Cp437Glyph(byte): U+0020 for byte 0.
char32_t Cp437CodePoint(unsigned char byte);

void AppendCp437AsUtf8(std::string_view bytes, std::string& out);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_CP437_H_
