#ifndef DICTUMIX_RUNTIME_LINES_TEXT_H_
#define DICTUMIX_RUNTIME_LINES_TEXT_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

// Where the Text operations raise their failure 5. A check made before a
// Text operation, for a diagnostic of its own, raises at the location of
// the operation it stands in for, so the failure report stays the same.
inline constexpr FailureLocation kTextConstructLocation{segment::kText, 0x0012};  // Text(bytes)
inline constexpr FailureLocation kTextRepeatLocation{segment::kText, 0x0034};     // Repeat, Blanks

// A string of single bytes (code page 437) of 0 to 32767 bytes. Positions
// count from 1. Every operation that would break the length limit, or is
// given a negative count or a position out of range, raises failure 5.
class Text {
 public:
  static constexpr int kMaxLength = 32767;

  Text() = default;
  // The given bytes; failure 5 when there are more than kMaxLength.
  explicit Text(std::string_view bytes);
  // A Text from a string literal, as Text(std::string_view).
  explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}

  // n blanks; the empty Text for n = 0, failure 5 for a negative n.
  static Text Blanks(int n);
  // n copies of `byte`; the empty Text for n = 0, failure 5 for a negative n.
  static Text Repeat(int n, unsigned char byte);
  // The one-byte Text holding `value` (0 to 255); failure 5 otherwise.
  static Text FromByte(int value);

  int Length() const { return static_cast<int>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  std::string_view Bytes() const { return bytes_; }

  // The n bytes from `start`, fewer at the end, none when start lies beyond
  // the end, as a view into this Text; failure 5 for a start below 1 or a
  // negative n.
  std::string_view MiddleBytes(int start, int n) const;

  // Each Append fails with 5 when the result would exceed kMaxLength, and
  // then this Text is unchanged.
  Text& Append(const Text& other);
  Text& Append(unsigned char byte);
  Text& Append(std::string_view bytes);
  // Replaces the bytes from `start` on with `bytes`, which must lie within
  // the Text (the Text never grows); failure 5 otherwise.
  void Overwrite(int start, std::string_view bytes);
  // Keeps the storage, so that refilling the Text takes no new memory.
  void Clear() { bytes_.clear(); }
  // Makes this Text hold `bytes`, in the storage it has when they fit;
  // failure 5 when there are more than kMaxLength (the Text unchanged).
  void Assign(std::string_view bytes);
  // Makes room for `n` bytes (0 to kMaxLength) without changing the Text, so
  // that growing it to that length takes no more memory.
  void Reserve(int n) { bytes_.reserve(static_cast<std::size_t>(std::clamp(n, 0, kMaxLength))); }

  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_TEXT_H_
