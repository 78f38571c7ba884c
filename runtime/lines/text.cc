/*
 * Builds and edits strings of bytes, keeping each within kMaxLength. Sizes and positions are
 * checked before the storage is touched, so a refused request throws with the string as it was,
 * carrying the location of the operation that refused it.
 */
#include "runtime/lines/text.h"

#include <cstddef>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

namespace {

constexpr std::uint16_t kSegment = segment::kText;
constexpr FailureLocation kConstructLocation = kTextConstructLocation;
constexpr FailureLocation kRepeatLocation = kTextRepeatLocation;
constexpr FailureLocation kFromByteLocation{kSegment, 0x0056};
constexpr FailureLocation kMiddleLocation{kSegment, 0x00DE};
constexpr FailureLocation kAppendLocation{kSegment, 0x0100};
constexpr FailureLocation kOverwriteLocation{kSegment, 0x0122};

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

}  // namespace

Text::Text(std::string_view bytes) {
  if (bytes.size() > Size(kMaxLength)) throw RunTimeError(failure::kIllegalFunctionCall, kConstructLocation);
  bytes_.assign(bytes);
}

void Text::Assign(std::string_view bytes) {
  if (bytes.size() > Size(kMaxLength)) throw RunTimeError(failure::kIllegalFunctionCall, kConstructLocation);
  bytes_.assign(bytes);
}

Text Text::Blanks(int n) { return Repeat(n, ' '); }

Text Text::Repeat(int n, unsigned char byte) {
  // Blanks comes through here too, so its failures carry this location.
  if (n < 0 || n > kMaxLength) throw RunTimeError(failure::kIllegalFunctionCall, kRepeatLocation);
  Text result;
  result.bytes_.assign(Size(n), static_cast<char>(byte));
  return result;
}

Text Text::FromByte(int value) {
  if (value < 0 || value > 255) throw RunTimeError(failure::kIllegalFunctionCall, kFromByteLocation);
  Text result;
  result.bytes_.assign(1, static_cast<char>(value));
  return result;
}

std::string_view Text::MiddleBytes(int start, int n) const {
  if (start < 1 || n < 0) throw RunTimeError(failure::kIllegalFunctionCall, kMiddleLocation);
  // A start past the end must return here, since substr throws std::out_of_range for an offset
  // beyond the size. With 6 bytes held, start 5 and n 10 give the last 2.
  if (start > Length()) return {};
  return Bytes().substr(Size(start - 1), Size(n));
}

Text& Text::Append(const Text& other) { return Append(other.Bytes()); }

Text& Text::Append(unsigned char byte) {
  if (bytes_.size() >= Size(kMaxLength)) throw RunTimeError(failure::kIllegalFunctionCall, kAppendLocation);
  bytes_.push_back(static_cast<char>(byte));
  return *this;
}

Text& Text::Append(std::string_view bytes) {
  // The length held never exceeds the limit, so this difference cannot wrap: 32760 bytes held
  // leave room for 7.
  if (bytes.size() > Size(kMaxLength) - bytes_.size()) throw RunTimeError(failure::kIllegalFunctionCall, kAppendLocation);
  bytes_.append(bytes);
  return *this;
}

void Text::Overwrite(int start, std::string_view bytes) {
  // A start below 1 is tested first, as start - 1 would otherwise become a huge unsigned offset.
  // In 4 bytes, start 3 takes 2 bytes (2 + 2 = 4) but not 3.
  if (start < 1 || Size(start - 1) + bytes.size() > bytes_.size()) {
    throw RunTimeError(failure::kIllegalFunctionCall, kOverwriteLocation);
  }
  bytes_.replace(Size(start - 1), bytes.size(), bytes);
}

}  // namespace dictumix
