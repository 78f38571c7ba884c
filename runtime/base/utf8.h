#ifndef DICTUMIX_RUNTIME_BASE_UTF8_H_
#define DICTUMIX_RUNTIME_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix {

// The UTF-8 form of U+FEFF, which some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One well-formed multi-byte UTF-8 sequence: its length and its character.
struct Utf8Sequence {
  std::size_t length = 0;  // 2 to 4; 0 when no well-formed sequence starts there
  char32_t character = 0;  // the character it encodes, when length is not 0
};

// The well-formed multi-byte UTF-8 sequence that starts at `offset` (below
// bytes.size()) in `bytes`. A sequence that is cut short, overlong, a
// surrogate or beyond U+10FFFF is none, and so is an ASCII byte: length 0.
Utf8Sequence Utf8SequenceAt(std::string_view bytes, std::size_t offset);

// The length of Utf8SequenceAt(bytes, offset), 0 when none starts there.
inline std::size_t MultiByteSequenceAt(std::string_view bytes, std::size_t offset) {
  return Utf8SequenceAt(bytes, offset).length;
}

// The result of decoding UTF-8 text.
struct Utf8Decoding {
  std::u32string characters;    // the characters decoded, up to the first fault
  bool valid = true;            // false when a malformed sequence was met
  std::size_t faultOffset = 0;  // where the malformed sequence starts, when not valid
};

// Decodes `bytes` as UTF-8: ASCII bytes as themselves, every other
// character by Utf8SequenceAt; the first byte that starts no well-formed
// sequence ends the decoding as not valid.
Utf8Decoding DecodeUtf8(std::string_view bytes);

// Appends the UTF-8 form of `character` (at most U+10FFFF, no surrogate) to
// `out`: one byte for ASCII, two to four for the rest.
void AppendUtf8(char32_t character, std::string& out);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_UTF8_H_
