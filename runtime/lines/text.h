#ifndef DICTUMIX_RUNTIME_LINES_TEXT_H_
#define DICTUMIX_RUNTIME_LINES_TEXT_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

// Where the Text operations raise failure 5; a check standing in for one,
// for a diagnostic of its own, raises there too, so the report stays the same.
inline constexpr FailureLocation kTextConstructLocation{segment::kText, 0x0012};  // Text(bytes)
inline constexpr FailureLocation kTextRepeatLocation{segment::kText, 0x0034};     // Repeat, Blanks

// A string of single bytes (code page 437) of 0 to 32767 bytes. Positions
// count from 1. Every operation that would break the length limit, or is
// given a negative count or a position out of range, raises failure 5.
class Text {
 public:
  static constexpr int kMaxLength = 32767;

  Text() = default;
  // Failure 5 for more than kMaxLength bytes.
  explicit Text(std::string_view bytes);
  explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}

  // Failure 5 for a negative n.
  static Text Blanks(int n);
  static Text Repeat(int n, unsigned char byte);
  // Failure 5 outside 0 to 255.
  static Text FromByte(int value);

  int Length() const { return static_cast<int>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  std::string_view Bytes() const { return bytes_; }

  // A view of up to n bytes from `start` (none past the end); failure 5 for
  // a start below 1 or a negative n.
  std::string_view MiddleBytes(int start, int n) const;

  // Failure 5 past kMaxLength, the Text unchanged.
  Text& Append(const Text& other);
  Text& Append(unsigned char byte);
  Text& Append(std::string_view bytes);
  // `bytes` must lie within the Text, which never grows; failure 5 otherwise.
  void Overwrite(int start, std::string_view bytes);
  // Keeps the storage, so that refilling the Text takes no new memory.
  void Clear() { bytes_.clear(); }
  // In the storage it has when they fit; failure 5 past kMaxLength.
  void Assign(std::string_view bytes);
  // Clamped to 0 to kMaxLength, so growing to `n` takes no more memory.
  void Reserve(int n) { bytes_.reserve(static_cast<std::size_t>(std::clamp(n, 0, kMaxLength))); }

  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_TEXT_H_
