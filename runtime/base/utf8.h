#ifndef DICTUMIX_RUNTIME_BASE_UTF8_H_
#define DICTUMIX_RUNTIME_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix {

// The UTF-8 form of U+FEFF, which some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Utf8Sequence {
  std::size_t length = 0;  // 2 to 4; 0 when no well-formed sequence starts there
  char32_t character = 0;
};

// The well-formed multi-byte UTF-8 sequence that starts at `offset` (below
// bytes.size()) in `bytes`. A sequence that is cut short, overlong, a
// surrogate or beyond U+10FFFF is none, and so is an ASCII byte: length 0.
Utf8Sequence Utf8SequenceAt(std::string_view bytes, std::size_t offset);

inline std::size_t MultiByteSequenceAt(std::string_view bytes, std::size_t offset) {
  return Utf8SequenceAt(bytes, offset).length;
}

struct Utf8Decoding {
  std::u32string characters;    // up to the first fault
  bool valid = true;
  std::size_t faultOffset = 0;  // where the malformed sequence starts
};

// The first byte that starts no well-formed sequence ends it as not valid.
Utf8Decoding DecodeUtf8(std::string_view bytes);

// `character` is at most U+10FFFF and no surrogate.
void AppendUtf8(char32_t character, std::string& out);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_UTF8_H_
