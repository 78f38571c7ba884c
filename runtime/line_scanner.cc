#include "runtime/line_scanner.h"

#include <array>
#include <bit>
#include <new>
#include <string_view>

namespace dictumix {

using line_byte::kCarriageReturn;
using line_byte::kEndMark;
using line_byte::kLineFeed;

namespace {

constexpr std::array<bool, 256> LineStops() {
  std::array<bool, 256> stops{};
  stops[kCarriageReturn] = true;
  stops[kLineFeed] = true;
  stops[0] = true;
  stops[kEndMark] = true;
  return stops;
}
constexpr std::array<bool, 256> kLineStops = LineStops();

// Finds the bytes that stop a line in a buffer, in order, one mask of 64
// bytes at a time. Reads up to kScanSlack bytes past the end.
class StopFinder {
 public:
  // A search of [from, end).
  StopFinder(const char* from, const char* end) : step_(from), end_(end), mask_(StopByteMask(from)) {}

  // The first stop at or after `from`, or the end; `from` never goes back.
  const char* Next(const char* from) {
    for (;;) {
      while (mask_ != 0) {
        const char* candidate = step_ + std::countr_zero(mask_);
        mask_ &= mask_ - 1;
        if (candidate < from) continue;
        if (candidate >= end_) return end_;
        if (kLineStops[static_cast<unsigned char>(*candidate)]) return candidate;
      }
      step_ += 64;
      if (step_ >= end_) return end_;
      mask_ = StopByteMask(step_);
    }
  }

  // The byte right after the stop last found has been taken as well: the
  // next search need not look at it again.
  void TakeNext(const char* stop) {
    if (stop + 1 - step_ < 64) mask_ &= mask_ - 1;
  }

 private:
  const char* step_;    // the first byte of the current step
  const char* end_;     // the end of the data
  std::uint64_t mask_;  // the current step's candidates not yet looked at
};

// A sink that keeps the line's bytes in a Text.
class KeepLine {
 public:
  // Keeps the line in `line`, emptied first.
  explicit KeepLine(Text& line) : line_(line) { line_.Clear(); }

  // Adds [from, to) to the line; false when it cannot (Failure tells why).
  bool Take(const char* from, const char* to) {
    const auto size = static_cast<std::size_t>(to - from);
    if (static_cast<std::size_t>(line_.Length()) + size > static_cast<std::size_t>(kLongestLine)) {
      failure_ = failure::kIllegalFunctionCall;
      return false;
    }
    try {
      line_.Append(std::string_view(from, size));
    } catch (const std::bad_alloc&) {
      failure_ = failure::kOutOfStringSpace;
      return false;
    }
    return true;
  }

  // Why the last Take failed: 5 beyond the longest line, 14 for no room.
  int Failure() const { return failure_; }

  // Another line starts: never, as one line is read at a time.
  void NextLine() {}

 private:
  Text& line_;
  int failure_ = 0;
};

// A sink that keeps only the line's length.
class DropLine {
 public:
  // Counts [from, to) into the line; false beyond the longest line.
  bool Take(const char* from, const char* to) {
    length_ += static_cast<std::size_t>(to - from);
    return length_ <= static_cast<std::size_t>(kLongestLine);
  }

  // Why a Take failed.
  static int Failure() { return failure::kIllegalFunctionCall; }

  // Another line starts.
  void NextLine() { length_ = 0; }

 private:
  std::size_t length_ = 0;  // the bytes of the current line so far
};

// Leaves `input` at the byte `at` that caused `failure` and raises it.
[[noreturn]] void FailAt(LineInput& input, const char* at, int failure, FailureLocation where) {
  input.next = static_cast<int>(at - input.bytes);
  throw LineFailure(failure, where, input.subject);
}

// The one line machine, for a sink that keeps the bytes (KeepLine) or one
// that drops them (DropLine): hands up to `wanted` lines, at least one,
// from the ready byte of `input` to `sink`; the number of lines it ended.
// The lines within a fill of the buffer are passed in one search; it
// returns early when a line ends near the end of a fill.
template <class Sink>
int ScanLines(LineInput& input, int wanted, Sink& sink, FailureLocation where) {
  int remaining = wanted;  // the lines still to end, this one included
  bool afterLineFeed = false;  // the last byte taken is an LF of this line
  for (;;) {  // one fill of the buffer a round
    const char* const bytes = input.bytes;
    const char* const end = bytes + input.count;
    const char* run = bytes + input.next;  // the first byte not yet taken
    StopFinder finder(run, end);
    for (;;) {
      const char* const stop = finder.Next(run);
      if (stop != run) {
        if (!sink.Take(run, stop)) FailAt(input, run, sink.Failure(), where);
        afterLineFeed = false;
      }
      if (stop == end) break;
      const auto byte = static_cast<unsigned char>(*stop);
      if (byte == kCarriageReturn && !afterLineFeed) {
        const char* next = stop + 1;
        if (end - next >= 2) {  // the LF, if any, and a byte after it are in the buffer
          if (static_cast<unsigned char>(*next) == kLineFeed) {
            finder.TakeNext(stop);
            ++next;
          }
          if (--remaining == 0 || static_cast<unsigned char>(*next) == kEndMark) {
            input.next = static_cast<int>(next - bytes);
            return wanted - remaining;
          }
          sink.NextLine();
          run = next;
          continue;
        }
        // Near the end of the buffer: the LF may come with the next fill.
        --remaining;
        input.next = static_cast<int>(next - bytes);
        if (input.next < input.count) {
          if (static_cast<unsigned char>(*next) == kLineFeed) ++input.next;
        } else if (input.HaveByte(where) && input.Peek() == kLineFeed) {
          ++input.next;
        }
        return wanted - remaining;
      }
      if (byte == kEndMark) {
        input.next = static_cast<int>(stop - bytes);
        input.endMet = true;
        return wanted - remaining + 1;
      }
      if (byte != 0) {  // an LF, or a CR after one
        if (!sink.Take(stop, stop + 1)) FailAt(input, stop, sink.Failure(), where);
      }
      afterLineFeed = byte == kLineFeed;
      run = stop + 1;
    }
    // The line goes on in the next fill.
    input.next = input.count;
    if (!input.HaveByte(where)) return wanted - remaining + 1;
  }
}

}  // namespace

void ReadLine(LineInput& input, Text& line, FailureLocation where) {
  KeepLine sink(line);
  ScanLines(input, 1, sink, where);
}

int SkipLines(LineInput& input, int count, FailureLocation where) {
  int passed = 0;
  while (passed < count && input.HaveByte(where)) {
    DropLine sink;
    passed += ScanLines(input, count - passed, sink, where);
  }
  return passed;
}

}  // namespace dictumix
