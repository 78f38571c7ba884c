#ifndef DICTUMIX_QUOTES_UTF8_H_
#define DICTUMIX_QUOTES_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix::quotes {

// The UTF-8 form of U+FEFF, which some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The result of decoding UTF-8 text.
struct Utf8Decoding {
  std::u32string characters;  // the characters decoded, up to the first fault
  bool valid = true;          // false when a malformed sequence was met
  std::size_t faultOffset = 0;  // where the malformed sequence starts, when not valid
};

// Decodes `bytes` as UTF-8. A sequence that is truncated, overlong, a
// surrogate or beyond U+10FFFF ends the decoding as not valid.
Utf8Decoding DecodeUtf8(std::string_view bytes);

// Appends `character` (at most U+10FFFF, not a surrogate) to `out` in UTF-8.
void AppendUtf8(char32_t character, std::string& out);

// The length of the well-formed multi-byte UTF-8 sequence that starts at
// `offset` in `bytes`, 0 when none starts there (an ASCII byte included).
std::size_t MultiByteSequenceAt(std::string_view bytes, std::size_t offset);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_UTF8_H_
