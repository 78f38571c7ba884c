#include "runtime/base/shown_bytes.h"

#include <cstddef>

#include "runtime/base/utf8.h"

namespace dictumix {

namespace {

// The first character that is neither an ASCII nor a C1 control.
constexpr char32_t kFirstPrintableAboveAscii = 0xA0;

// The length of the UTF-8 sequence of a printable character at the start
// of `bytes`, or 0.
std::size_t PrintableSequence(std::string_view bytes) {
  const Utf8Sequence sequence = Utf8SequenceAt(bytes, 0);
  return sequence.character >= kFirstPrintableAboveAscii ? sequence.length : 0;
}

}  // namespace

void AppendShown(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    std::size_t take = 1;
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte >= 0x80 && (take = PrintableSequence(bytes)) != 0) {
      out.append(bytes.substr(0, take));
    } else {
      take = 1;
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
    bytes.remove_prefix(take);
  }
}

}  // namespace dictumix
