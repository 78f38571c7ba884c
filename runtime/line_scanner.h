#ifndef DICTUMIX_RUNTIME_LINE_SCANNER_H_
#define DICTUMIX_RUNTIME_LINE_SCANNER_H_

#include <concepts>
#include <cstddef>
#include <new>
#include <string_view>

#include "runtime/run_time_error.h"
#include "runtime/text.h"

namespace dictumix {

// The bytes that mean something to the line rules.
namespace line_byte {
inline constexpr unsigned char kCarriageReturn = 13;
inline constexpr unsigned char kLineFeed = 10;
inline constexpr unsigned char kEndMark = 26;  // ends the data of a file
}  // namespace line_byte

// The longest line a scan hands out: one byte less than the longest Text.
inline constexpr int kLongestLine = Text::kMaxLength - 1;

// The bytes after the data of a buffer that FindStopByte may read; a
// scanned buffer must own them (their values do not matter).
inline constexpr std::size_t kScanSlack = 64;

// The first byte of [from, end) that may stop a line (CR, LF, NUL or the
// end mark 26), or `end` when there is none. Reads up to kScanSlack bytes
// past `end`.
const char* FindStopByte(const char* from, const char* end);

// A buffered input the line rules read from: its last fill is
// Bytes()[0, count), the next byte to hand out is at `next`, and
// HaveByte(where) tells whether that byte is ready, refilling the buffer
// once all of it has been handed out; false at the end of the data, which
// it records in `endMet`.
template <class Input>
concept LineInput = requires(Input& input, FailureLocation where) {
  { input.Bytes() } -> std::convertible_to<const char*>;
  { input.count } -> std::convertible_to<int>;
  { input.next } -> std::convertible_to<int>;
  { input.endMet } -> std::convertible_to<bool>;
  { input.HaveByte(where) } -> std::same_as<bool>;
};

// A line sink that keeps the line's bytes in a Text of the caller's.
class KeepLine {
 public:
  // Keeps the line in `line`, emptied first.
  explicit KeepLine(Text& line) : line_(line) { line_.Clear(); }
  // Adds [from, to) to the line: failure 5 beyond the longest line, 14
  // when there is no room.
  void Take(const char* from, const char* to, FailureLocation where) {
    const auto size = static_cast<std::size_t>(to - from);
    if (static_cast<std::size_t>(line_.Length()) + size > static_cast<std::size_t>(kLongestLine)) {
      throw RunTimeError(failure::kIllegalFunctionCall, where);
    }
    try {
      line_.Append(std::string_view(from, size));
    } catch (const std::bad_alloc&) {
      throw RunTimeError(failure::kOutOfStringSpace, where);
    }
  }

 private:
  Text& line_;
};

// A line sink that keeps only the line's length.
class DropLine {
 public:
  // Counts [from, to) into the line: failure 5 beyond the longest line.
  void Take(const char* from, const char* to, FailureLocation where) {
    length_ += static_cast<std::size_t>(to - from);
    if (length_ > static_cast<std::size_t>(kLongestLine)) throw RunTimeError(failure::kIllegalFunctionCall, where);
  }

 private:
  std::size_t length_ = 0;
};

// The line rules, the one machine for reading a line and for passing over
// one: hands the line that starts at the ready byte of `input` (after
// HaveByte gave true) to `sink`, and leaves `input` after its line end.
// A line ends at a CR, which takes the LF right after it along, or at the
// end of the data; an end mark 26 stays unread. An LF stays in the line,
// and so does a CR right after it; a NUL is dropped and breaks that. The
// bytes between stops go to the sink in one Take. A failure of the sink
// leaves `input` before the bytes that caused it.
template <LineInput Input, class Sink>
void ScanLine(Input& input, Sink& sink, FailureLocation where) {
  bool afterLineFeed = false;  // the last byte taken is an LF of this line
  for (;;) {  // one fill of the buffer a round
    const char* const bytes = input.Bytes();
    const char* const end = bytes + input.count;
    const char* run = bytes + input.next;  // the first byte not yet taken
    for (;;) {
      const char* const stop = FindStopByte(run, end);
      if (stop != run) {
        input.next = static_cast<int>(run - bytes);
        sink.Take(run, stop, where);
        afterLineFeed = false;
      }
      if (stop == end) break;
      const auto byte = static_cast<unsigned char>(*stop);
      input.next = static_cast<int>(stop - bytes);
      if (byte == line_byte::kEndMark) {
        input.endMet = true;
        return;
      }
      if (byte == line_byte::kCarriageReturn && !afterLineFeed) {
        ++input.next;
        if (input.next < input.count) {
          if (static_cast<unsigned char>(bytes[input.next]) == line_byte::kLineFeed) ++input.next;
        } else if (input.HaveByte(where) &&
                   static_cast<unsigned char>(input.Bytes()[input.next]) == line_byte::kLineFeed) {
          ++input.next;
        }
        return;
      }
      if (byte != 0) sink.Take(stop, stop + 1, where);  // an LF, or a CR after one
      afterLineFeed = byte == line_byte::kLineFeed;
      run = stop + 1;
    }
    input.next = input.count;
    if (!input.HaveByte(where)) return;
  }
}

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINE_SCANNER_H_
