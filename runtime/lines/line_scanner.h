#ifndef DICTUMIX_RUNTIME_LINES_LINE_SCANNER_H_
#define DICTUMIX_RUNTIME_LINES_LINE_SCANNER_H_

#include <cerrno>
#include <cstddef>

#include "runtime/errors/posix_error.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/base/system_calls.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The bytes that mean something to the line rules.
namespace line_byte {
inline constexpr unsigned char kCarriageReturn = 13;
inline constexpr unsigned char kLineFeed = 10;
inline constexpr unsigned char kEndMark = 26;  // ends the data of a file
}  // namespace line_byte

// The longest line a scan hands out: one byte less than the longest Text.
inline constexpr int kLongestLine = Text::kMaxLength - 1;

// The most bytes, NUL included, one line of an endless input (a FIFO, a
// device, a socket) may span: NUL is dropped from a line, so without it
// /dev/zero would be read for ever as one empty line. A regular file has
// an end and needs no such bound.
inline constexpr std::size_t kLongestRawLine = std::size_t{32} * Text::kMaxLength;

// A buffered input over a descriptor, as the line rules read it: its last
// fill is bytes[0, count); the next byte to hand out is bytes[next].
struct LineInput {
  int fd = -1;
  char* bytes = nullptr;        // capacity bytes
  int capacity = 0;
  FileAction readAction = FileAction::kReadFile;  // what a refused read means
  int count = 0;
  int next = 0;
  bool endMet = false;
  bool endless = true;          // kLongestRawLine holds
  const FailureSubject* subject = nullptr;  // or none

  // True when bytes[next] is ready, filling the buffer when it is all
  // handed out; false (and endMet) at the end of the data or at the end
  // mark 26, which stays unread. A refused read raises at `where`.
  bool HaveByte(FailureLocation where) {
    if (endMet) return false;
    if (next == count) {
      const ssize_t n = ReadRetrying(fd, bytes, static_cast<std::size_t>(capacity));
      if (n < 0) RaiseSystemFailure(errno, readAction, where, subject);
      count = static_cast<int>(n);
      next = 0;
      if (count == 0) {
        endMet = true;
        return false;
      }
    }
    if (Peek() == line_byte::kEndMark) {
      endMet = true;
      return false;
    }
    return true;
  }

  // After HaveByte gave true.
  unsigned char Peek() const { return static_cast<unsigned char>(bytes[next]); }
};

// The line rules: a line ends at a CR (taking an LF right after it) or at
// the end of the data. An LF stays in the line, and so does a CR right
// after it; a NUL is dropped and breaks that. A line longer than
// kLongestLine, or spanning more than kLongestRawLine bytes of an endless
// input, is failure 5; no room for it is 14. A failure leaves `input`
// before the byte that caused it.

// Starts at the ready byte (HaveByte gave true); replaces `line`'s bytes.
void ReadLine(LineInput& input, Text& line, FailureLocation where);

// Passes over up to `count` lines as ReadLine would, stopping at the end of
// the data; gives the number passed over.
int SkipLines(LineInput& input, int count, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_LINE_SCANNER_H_
