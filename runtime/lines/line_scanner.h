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

// The most bytes one line of an input without an end in sight (a FIFO, a
// device, a socket) may span, NUL bytes included: 32 times the longest
// line. NUL bytes are dropped from a line, so without this bound a device
// of nothing but NUL bytes (such as /dev/zero) would be read for ever as
// one empty line. A regular file has an end, and its lines are read by the
// line rules alone, whatever NUL bytes they hold.
inline constexpr std::size_t kLongestRawLine = std::size_t{32} * Text::kMaxLength;

// A buffered input over a descriptor, as the line rules read it: its last
// fill is bytes[0, count); the next byte to hand out is bytes[next].
struct LineInput {
  int fd = -1;                  // the descriptor read from
  char* bytes = nullptr;        // the buffer: capacity bytes
  int capacity = 0;             // the most bytes one fill reads
  FileAction readAction = FileAction::kReadFile;  // what a refused read means
  int count = 0;                // the bytes of the last fill
  int next = 0;                 // the index of the next byte to hand out
  bool endMet = false;          // the end of the data was met
  bool endless = true;          // the input may never end: kLongestRawLine holds
  const FailureSubject* subject = nullptr;  // what the failures name, or none

  // True when bytes[next] is ready, filling the buffer afresh once all of
  // it has been handed out; false at the end of the data (the physical
  // end, or the end mark 26, which stays unread), and then endMet. A
  // refused read raises its failure at `where`.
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

  // The ready byte (after HaveByte gave true).
  unsigned char Peek() const { return static_cast<unsigned char>(bytes[next]); }
};

// The line rules. A line starts at a ready byte and ends at a CR, which
// takes the LF right after it along, or at the end of the data; an end
// mark 26 stays unread. An LF stays in the line, and so does a CR right
// after it; a NUL is dropped and breaks that. A line longer than
// kLongestLine, or (on an endless input) spanning more than kLongestRawLine
// bytes, is failure 5, and a line for which there is no room 14, all at
// `where`; a failure leaves `input` before the byte that caused it.
// Reading and passing over lines are one machine, which finds the bytes
// that stop a line with FindStopByte and takes the bytes between them whole.

// Reads the line starting at the ready byte of `input` (HaveByte gave
// true) into `line`, replacing its bytes.
void ReadLine(LineInput& input, Text& line, FailureLocation where);

// Passes over up to `count` lines as that many ReadLine calls would, with
// the same failures, without keeping them; stops early at the end of the
// data. The number of lines passed over.
int SkipLines(LineInput& input, int count, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINES_LINE_SCANNER_H_
