#include "runtime/lines/line_scanner.h"

#include <new>
#include <string>
#include <string_view>

#include "runtime/lines/stop_byte_search.h"

namespace dictumix {

using line_byte::kCarriageReturn;
using line_byte::kEndMark;
using line_byte::kLineFeed;

namespace {

// A sink that keeps the line's bytes in a Text.
class KeepLine {
 public:
  // Keeps the line in `line`, emptied first.
  explicit KeepLine(Text& line) : line_(line) { line_.Clear(); }

  // Adds [from, to) to the line, which may hold `most` bytes; false when
  // it cannot (Failure tells why).
  bool Take(const char* from, const char* to, std::size_t most) {
    const auto size = static_cast<std::size_t>(to - from);
    if (static_cast<std::size_t>(line_.Length()) + size > most) {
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

  // Why the last Take failed: 5 beyond the most bytes, 14 for no room.
  int Failure() const { return failure_; }

  // The bytes of the line so far.
  std::size_t Length() const { return static_cast<std::size_t>(line_.Length()); }

  // Another line starts: never, as one line is read at a time.
  void NextLine() {}

 private:
  Text& line_;
  int failure_ = 0;
};

// A sink that keeps only the line's length.
class DropLine {
 public:
  // Counts [from, to) into the line, which may hold `most` bytes; false
  // beyond them.
  bool Take(const char* from, const char* to, std::size_t most) {
    length_ += static_cast<std::size_t>(to - from);
    return length_ <= most;
  }

  // Why a Take failed.
  static int Failure() { return failure::kIllegalFunctionCall; }

  // The bytes of the line so far.
  std::size_t Length() const { return length_; }

  // Another line starts.
  void NextLine() { length_ = 0; }

 private:
  std::size_t length_ = 0;  // the bytes of the current line so far
};

// The failure `failure` of reading a line of `subject` (none when null) at
// `where`: 5 for a line longer than the longest a line may be, 14 when
// there is no room for it. Names the line when `subject` knows it; a line
// too long that holds LFs ending no line (`bareLineFeed`) is most often a
// file with LF line ends, a fortune file among them, and the diagnostic
// says so.
RunTimeError LineFailure(int failure, FailureLocation where, const FailureSubject* subject,
                         bool bareLineFeed) noexcept {
  if (subject == nullptr) return RunTimeError(failure, where);
  return RunTimeError::With(failure, where, [&] {
    Diagnostic diagnostic{.subject = subject->name, .line = subject->line};
    const char* which = subject->line > 0 ? "the line" : "a line";
    if (failure == failure::kOutOfStringSpace) {
      diagnostic.what = std::string("no memory left for ") + which;
    } else {
      diagnostic.what = std::string(which) + " is longer than 32766 bytes, the longest a line may be";
    }
    if (!subject->role.empty()) diagnostic.what += " (" + subject->role + ")";
    if (failure != failure::kOutOfStringSpace && bareLineFeed) {
      diagnostic.what +=
          "; its LFs without CR end no line, so a file whose lines end with LF alone reads as one line (a "
          "fortune file becomes a quote file with dictumix-quotes import)";
    }
    return diagnostic;
  });
}

// Leaves `input` at the byte `at` that caused `failure` and raises it.
[[noreturn]] void FailAt(LineInput& input, const char* at, int failure, FailureLocation where,
                         bool bareLineFeed) {
  input.next = static_cast<int>(at - input.bytes);
  throw LineFailure(failure, where, input.subject, bareLineFeed);
}

// The one line machine, for a sink that keeps the bytes (KeepLine) or one
// that drops them (DropLine): hands up to `wanted` lines, at least one,
// from the ready byte of `input` to `sink`; the number of lines it ended.
// The bytes between two stops go to the sink whole; it returns early when
// a line ends near the end of a fill.
template <class Sink>
int ScanLines(LineInput& input, int wanted, Sink& sink, FailureLocation where) {
  int remaining = wanted;      // the lines still to end, this one included
  bool afterLineFeed = false;  // the last byte taken is an LF of this line
  std::size_t dropped = 0;     // the NUL bytes of this line
  bool bareLineFeed = false;   // this line holds an LF that ended no line
  // The most bytes this line may hold: the longest line, or, on an endless
  // input, fewer once its NUL bytes near the bound on the bytes it spans.
  std::size_t most = kLongestLine;
  for (;;) {  // one fill of the buffer a round
    const char* const bytes = input.bytes;
    const char* const end = bytes + input.count;
    // A CR before this byte has the byte after it and the next one in the
    // fill: its LF, if any, and the byte after that.
    const char* const roomy = input.count > 2 ? end - 2 : bytes;
    const char* run = bytes + input.next;  // the first byte not yet taken
    for (;;) {
      const char* const stop = FindStopByte(run, end);
      const char* next = stop + 1;
      if (stop != run) {
        if (!sink.Take(run, stop, most)) FailAt(input, run, sink.Failure(), where, bareLineFeed);
        afterLineFeed = false;
      }
      // The usual line end: a CR not right after an LF, with the byte after
      // it (its LF, if any) and the next one in the fill.
      if (stop < roomy && static_cast<unsigned char>(*stop) == kCarriageReturn && !afterLineFeed) {
        if (static_cast<unsigned char>(*next) == kLineFeed) ++next;
        if (--remaining == 0 || static_cast<unsigned char>(*next) == kEndMark) {
          input.next = static_cast<int>(next - bytes);
          return wanted - remaining;
        }
        sink.NextLine();
        dropped = 0;
        bareLineFeed = false;
        most = kLongestLine;
        run = next;
        continue;
      }
      if (stop == end) break;
      const auto byte = static_cast<unsigned char>(*stop);
      if (byte == kCarriageReturn && !afterLineFeed) {
        // Near the end of the fill: the LF may come with the next one.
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
        bareLineFeed = bareLineFeed || byte == kLineFeed;
        if (!sink.Take(stop, next, most)) FailAt(input, stop, sink.Failure(), where, bareLineFeed);
      } else if (input.endless && ++dropped > kLongestRawLine - kLongestLine) {  // many NUL bytes
        if (sink.Length() + dropped > kLongestRawLine) {
          FailAt(input, stop, failure::kIllegalFunctionCall, where, bareLineFeed);
        }
        most = kLongestRawLine - dropped;
      }
      afterLineFeed = byte == kLineFeed;
      run = next;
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
