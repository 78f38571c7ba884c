#ifndef DICTUMIX_RUNTIME_LINE_SCANNER_H_
#define DICTUMIX_RUNTIME_LINE_SCANNER_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/posix_error.h"
#include "runtime/run_time_error.h"
#include "runtime/system_calls.h"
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

// The bytes after the data of a buffer that the stop search may read; a
// scanned buffer must own them (their values do not matter).
inline constexpr std::size_t kScanSlack = 64;

// The stop-byte search, 64 bytes at a time: bit i of the mask is set for
// every byte block[i] that stops a line (CR, LF, NUL, 26), and perhaps for
// other bytes below 32, which the scan passes by. Most text holds no such
// byte, and then the mask is 0. Reads the 64 bytes from `block`. Inline,
// as the scan's inner loop calls it for every 64 bytes.
inline std::uint64_t StopByteMask(const char* block) {
#if defined(__SSE2__)
  const __m128i highestStop = _mm_set1_epi8(static_cast<char>(line_byte::kEndMark));
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 48));
  // Saturating subtraction leaves 0 exactly where a byte is at most 26.
  const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(least, highestStop), zero)) == 0) return 0;
  const auto small = [&](__m128i lane) {
    const __m128i isSmall = _mm_cmpeq_epi8(_mm_subs_epu8(lane, highestStop), zero);
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(isSmall)));
  };
  return small(a) | small(b) << 16 | small(c) << 32 | small(d) << 48;
#else
  std::uint64_t small = 0;
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(block[i]) <= line_byte::kEndMark) small |= std::uint64_t{1} << i;
  }
  return small;
#endif
}

// A buffered input over a descriptor, as the line rules read it: its last
// fill is bytes[0, count), followed by kScanSlack bytes it owns; the next
// byte to hand out is bytes[next].
struct LineInput {
  int fd = -1;                  // the descriptor read from
  char* bytes = nullptr;        // the buffer: capacity bytes, then kScanSlack more
  int capacity = 0;             // the most bytes one fill reads
  FileAction readAction = FileAction::kReadFile;  // what a refused read means
  int count = 0;                // the bytes of the last fill
  int next = 0;                 // the index of the next byte to hand out
  bool endMet = false;          // the end of the data was met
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
// kLongestLine is failure 5, and a line for which there is no room 14,
// both at `where`; a failure leaves `input` before the bytes that caused
// it. Reading and passing over lines are one machine.

// Reads the line starting at the ready byte of `input` (HaveByte gave
// true) into `line`, replacing its bytes.
void ReadLine(LineInput& input, Text& line, FailureLocation where);

// Passes over up to `count` lines as that many ReadLine calls would, with
// the same failures, without keeping them; stops early at the end of the
// data. The number of lines passed over.
int SkipLines(LineInput& input, int count, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_LINE_SCANNER_H_
