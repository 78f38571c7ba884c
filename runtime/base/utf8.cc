/*
 * Converts between UTF-8 bytes and code points. DecodeUtf8 takes ASCII bytes itself and hands
 * other lead bytes to Utf8SequenceAt, whose length moves it on or, when 0, ends the decoding
 * there. AppendUtf8 goes the other way and checks nothing, so its caller must keep to valid
 * characters.
 */
#include "runtime/base/utf8.h"

#include <cstdint>

namespace dictumix {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Sequence Utf8SequenceAt(std::string_view bytes, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(bytes[offset]);
  std::size_t length = 0;
  char32_t lowest = 0;
  char32_t value = 0;
  // C0 and C1 could start only overlong forms of ASCII, so they get length 0, as stray
  // continuation bytes do.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
    value = lead & 0x07u;
  } else {
    return {};
  }
  // With offset below the size the subtraction cannot wrap.
  if (bytes.size() - offset < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[offset + i]);
    if (!IsContinuation(byte)) return {};
    value = (value << 6) | (byte & 0x3Fu);
  }
  // E0 80 80 passes the byte checks but gives 0, below 0x800; ED A0 80 gives 0xD800 and F4 90 80
  // 80 gives 0x110000.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {length, value};
}

Utf8Decoding DecodeUtf8(std::string_view bytes) {
  Utf8Decoding result;
  // Each character takes at least one byte, so the string never grows past this.
  result.characters.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      result.characters.push_back(lead);
      ++i;
      continue;
    }
    const Utf8Sequence sequence = Utf8SequenceAt(bytes, i);
    if (sequence.length == 0) {
      result.valid = false;
      result.faultOffset = i;
      return result;
    }
    result.characters.push_back(sequence.character);
    i += sequence.length;
  }
  return result;
}

void AppendUtf8(char32_t character, std::string& out) {
  const auto c = static_cast<std::uint32_t>(character);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace dictumix
