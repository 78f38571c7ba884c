#include "runtime/sequential_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/number_field.h"
#include "runtime/pipe_signal_hold.h"
#include "runtime/posix_error.h"
#include "runtime/run_time_error.h"

namespace dictumix {

namespace {

constexpr std::uint16_t kSegment = segment::kFiles;
constexpr FailureLocation kOpenInputLocation{kSegment, 0x0010};
constexpr FailureLocation kOpenOutputLocation{kSegment, 0x0020};
constexpr FailureLocation kAtEndLocation{kSegment, 0x0030};
constexpr FailureLocation kReadLineLocation{kSegment, 0x0040};
constexpr FailureLocation kReadIntegerLocation{kSegment, 0x0050};
constexpr FailureLocation kRewindLocation{kSegment, 0x0060};
constexpr FailureLocation kWriteTextLocation{kSegment, 0x0070};
constexpr FailureLocation kWriteLineLocation{kSegment, 0x0080};
constexpr FailureLocation kWriteIntegerLocation{kSegment, 0x0090};
constexpr FailureLocation kCloseLocation{kSegment, 0x00A0};
constexpr FailureLocation kCloseAllLocation{kSegment, 0x00B0};

constexpr int kHighestNumber = 255;
// The buffer of a file is at most as long as the longest Text.
constexpr int kLongestRecord = Text::kMaxLength;
// The longest line ReadLine hands out: one byte less than the longest Text.
constexpr int kLongestLine = Text::kMaxLength - 1;

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndMark = 26;

enum class Direction { kReading, kWriting };

// How the system file takes writes: a regular file is rewritten in place
// and cut at closing; a pipe or socket is only written to; a device is
// written to and must take every write whole.
enum class Kind { kRegular, kStream, kDevice };

// The bytes that stop the bulk copy of a line: CR, LF, NUL and the end mark.
constexpr std::array<bool, 256> LineStops() {
  std::array<bool, 256> stops{};
  stops[kCarriageReturn] = true;
  stops[kLineFeed] = true;
  stops[0] = true;
  stops[kEndMark] = true;
  return stops;
}
constexpr std::array<bool, 256> kLineStops = LineStops();

// The bytes after a file's buffer that the line scan may read past the end
// of the data; they are part of the allocation and never handed out.
constexpr std::size_t kScanSlack = 64;

// A mask of the bytes among the 64 from `step` that may stop a line: bit i
// is set when step[i] is at most 26, the highest stop. Most text has no
// such byte, and then the mask is 0.
inline std::uint64_t SmallBytes(const char* step) {
#if defined(__SSE2__)
  const __m128i highestStop = _mm_set1_epi8(static_cast<char>(kEndMark));
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 48));
  // Saturating subtraction leaves 0 exactly where a byte is small.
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
    if (static_cast<unsigned char>(step[i]) <= kEndMark) small |= std::uint64_t{1} << i;
  }
  return small;
#endif
}

// Finds the bytes that stop a line (CR, LF, NUL and 26) in a buffer, in
// order, 64 bytes a step. Reads up to kScanSlack bytes past the end.
class StopFinder {
 public:
  // A search of [from, end).
  StopFinder(const char* from, const char* end) : step_(from), end_(end), small_(SmallBytes(from)) {}

  // The first stop at or after `from`, or the end; `from` never goes back.
  const char* Next(const char* from) {
    for (;;) {
      while (small_ != 0) {
        const char* candidate = step_ + std::countr_zero(small_);
        small_ &= small_ - 1;
        if (candidate < from) continue;
        if (candidate >= end_) return end_;
        if (kLineStops[static_cast<unsigned char>(*candidate)]) return candidate;
      }
      step_ += 64;
      if (step_ >= end_) return end_;
      small_ = SmallBytes(step_);
    }
  }

  // The byte right after the stop last found has been taken as well.
  void TakeNext(const char* stop) {
    if (stop + 1 - step_ < 64) small_ &= small_ - 1;
  }

 private:
  const char* step_;     // the first byte of the current step
  const char* end_;      // the end of the data
  std::uint64_t small_;  // the current step's small bytes not yet looked at
};

int OpenRetrying(const char* path, int flags) {
  for (;;) {
    const int fd = open(path, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

ssize_t ReadRetrying(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

int CutRetrying(int fd, off_t length) {
  for (;;) {
    if (ftruncate(fd, length) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Closes `fd`; the error value, 0 when none. An interrupted close has
// closed the descriptor all the same.
int CloseDescriptor(int fd) {
  if (close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegular;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return Kind::kStream;
  return Kind::kDevice;
}

// The name made absolute against the current directory, as it stands; the
// name itself when the current directory cannot be told.
std::string AbsoluteName(const std::string& path) {
  if (path.front() == '/') return path;
  std::array<char, PATH_MAX> directory;  // filled by getcwd
  if (getcwd(directory.data(), directory.size()) == nullptr) return path;
  std::string absolute(directory.data());
  if (absolute.back() != '/') absolute += '/';
  absolute += path;
  return absolute;
}

// The absolute name `path` in its lexical normal form: single separators,
// no "." steps, each "name/.." step taken out and ".." at the root dropped.
// A name ending in a separator, ".", or a ".." that took a step back keeps
// one trailing separator.
std::string LexicallyNormal(std::string_view path) {
  std::string result;  // "/a/b", the root as ""
  bool trailing = false;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      trailing = true;
      continue;
    }
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!result.empty()) result.erase(result.rfind('/'));
      trailing = true;
    } else if (part == ".") {
      trailing = true;
    } else {
      result += '/';
      result += part;
      trailing = false;
    }
    i = end;
  }
  if (result.empty()) return "/";
  if (trailing) result += '/';
  return result;
}

// The resolved form of the existing name `path` (symbolic links, "." and
// ".." resolved); false, with errno set, when it cannot be resolved.
bool Resolved(const std::string& path, std::string& resolved) {
  std::array<char, PATH_MAX> buffer;  // filled by realpath
  if (realpath(path.c_str(), buffer.data()) == nullptr) return false;
  resolved.assign(buffer.data());
  return true;
}

// True when the steps `rest` ("/name/name...") hold no "." or ".." step,
// no empty one and no trailing separator, so that appending them to a
// resolved path keeps it in lexical normal form.
bool PlainSteps(std::string_view rest) {
  for (std::size_t i = 0; i < rest.size();) {
    const std::size_t end = std::min(rest.find('/', i + 1), rest.size());
    const std::string_view step = rest.substr(i + 1, end - i - 1);
    if (step.empty() || step == "." || step == "..") return false;
    i = end;
  }
  return true;
}

// The absolute name `path` as a full path: the longest leading part that
// exists with its symbolic links resolved, then the rest, in lexical normal
// form. A part that cannot be examined leaves the lexical form alone.
// `missing` tells that the whole name is known not to reach a file.
std::string FullPath(const std::string& path, bool missing) {
  std::string resolved;
  int error = ENOENT;
  if (!missing) {
    if (Resolved(path, resolved)) return resolved;
    error = errno;
  }
  // The leading parts exist up to some step and no further: try them from
  // the longest down.
  std::size_t cut = path.size();
  while ((error == ENOENT || error == ENOTDIR) && cut > 0) {
    cut = path.rfind('/', cut - 1);
    const std::string head = cut == 0 ? std::string("/") : path.substr(0, cut);
    if (Resolved(head, resolved)) {
      const std::string_view rest = std::string_view(path).substr(cut);
      if (resolved != "/" && PlainSteps(rest)) return resolved.append(rest);
      return LexicallyNormal(resolved.append(rest));
    }
    error = errno;
  }
  return LexicallyNormal(path);
}

// The name made absolute (AbsoluteName) as a full path, with the symbolic
// links of the part that exists resolved. Case matters. A name that could
// not be made absolute stays as it is. `missing` as for FullPath.
std::string FullName(const std::string& absolute, bool missing = false) {
  if (absolute.front() != '/') return absolute;
  return FullPath(absolute, missing);
}

// The name's bytes as a path; failure 52 for an empty name, 64 for a name
// holding a byte no file name may hold.
std::string CheckedName(const Text& name, FailureLocation where) {
  const std::string_view bytes = name.Bytes();
  if (bytes.empty()) throw RunTimeError(failure::kBadFileNameOrNumber, where);
  static constexpr std::string_view kForbidden = "*?\"+,;<=>[]|";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 32 || kForbidden.find(static_cast<char>(byte)) != std::string_view::npos) {
      throw RunTimeError(failure::kBadFileName, where);
    }
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(bytes[0]);
      const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
      if (i != 1 || !driveLetter) throw RunTimeError(failure::kBadFileName, where);
    }
  }
  return std::string(bytes);
}

// One open file of the table.
struct OpenFile {
  int number = 0;                     // the file number, 1 to 255
  Direction direction = Direction::kReading;  // fixed at opening
  int systemFile = -1;                // the descriptor as opened
  Kind kind = Kind::kRegular;         // how the system file takes writes
  dev_t device = 0;                   // with `inode`, the file's identity
  ino_t inode = 0;                    // for the same-file rule
  // For the same-file rule: the name made absolute when the file was
  // opened, and its full path, worked out from that when first needed.
  std::string absoluteName;
  std::string fullName;
  std::unique_ptr<char[]> buffer;     // record-length bytes, then kScanSlack more
  int recordLength = 0;               // the buffer's size
  int count = 0;                      // reading: bytes from the last fill; writing: bytes waiting
  int next = 0;                       // reading: index of the next byte to hand out
  bool endMet = false;                // reading: the end of the file was met; cleared by Rewind
  // Writing: bytes the file has taken so far. A regular file is written
  // over from its first byte, never cut before: closing (or giving the file
  // up) cuts it to this length, so it is never left shorter than what it
  // has been given, and ends up holding exactly that.
  off_t written = 0;

  // The next byte, buffer[next], is ready: refills an empty buffer. False at
  // the end of data: the physical end or the end mark 26, which stays unread.
  bool HaveByte(FailureLocation where) {
    if (endMet) return false;
    if (next == count) {
      const ssize_t n = ReadRetrying(systemFile, buffer.get(), static_cast<std::size_t>(recordLength));
      if (n < 0) {
        RaiseSystemFailure(errno, kind == Kind::kDevice ? FileAction::kReadDevice : FileAction::kReadFile,
                           where);
      }
      count = static_cast<int>(n);
      next = 0;
      if (count == 0) {
        endMet = true;
        return false;
      }
    }
    if (static_cast<unsigned char>(buffer[static_cast<std::size_t>(next)]) == kEndMark) {
      endMet = true;
      return false;
    }
    return true;
  }

  // The ready byte (after HaveByte gave true).
  unsigned char Peek() const { return static_cast<unsigned char>(buffer[static_cast<std::size_t>(next)]); }
};

// Appends the bytes [from, to) to the line being read; failure 5 when the
// line would grow beyond the longest line, 14 when there is no room.
void AppendToLine(Text& line, const char* from, const char* to, FailureLocation where) {
  const auto size = static_cast<std::size_t>(to - from);
  if (static_cast<std::size_t>(line.Length()) + size > static_cast<std::size_t>(kLongestLine)) {
    throw RunTimeError(failure::kIllegalFunctionCall, where);
  }
  try {
    line.Append(std::string_view(from, size));
  } catch (const std::bad_alloc&) {
    throw RunTimeError(failure::kOutOfStringSpace, where);
  }
}

// The line rules, for reading and for passing over lines alike. A line
// starts at a byte that is ready (HaveByte) and ends at a CR, which takes
// the LF right after it along, or at the end of the data. An LF stays in
// the line, and so does a CR right after it; a NUL is dropped (and breaks
// that). Runs of other bytes are found by the bulk search and taken whole.
// A failure leaves the file before the bytes that caused it.

// Reads the line starting at the ready byte at file.next into `line`.
void ReadLineInto(OpenFile& file, Text& line, FailureLocation where) {
  line.Clear();
  bool afterLineFeed = false;  // the last byte taken is an LF of this line
  for (;;) {  // one fill of the buffer a round
    const char* const buffer = file.buffer.get();
    const char* const end = buffer + file.count;
    const char* run = buffer + file.next;  // the first byte not yet taken
    StopFinder finder(run, end);
    for (;;) {
      const char* const stop = finder.Next(run);
      if (stop != run) {
        file.next = static_cast<int>(run - buffer);
        AppendToLine(line, run, stop, where);
        afterLineFeed = false;
      }
      if (stop == end) break;
      const auto byte = static_cast<unsigned char>(*stop);
      file.next = static_cast<int>(stop - buffer);
      if (byte == kEndMark) {  // the end of the data; the 26 stays unread
        file.endMet = true;
        return;
      }
      if (byte == kCarriageReturn && !afterLineFeed) {  // the end of the line
        ++file.next;
        if (file.next < file.count) {
          if (static_cast<unsigned char>(buffer[file.next]) == kLineFeed) ++file.next;
        } else if (file.HaveByte(where) && file.Peek() == kLineFeed) {
          ++file.next;
        }
        return;
      }
      if (byte != 0) AppendToLine(line, stop, stop + 1, where);  // an LF, or a CR after one
      afterLineFeed = byte == kLineFeed;
      run = stop + 1;
    }
    file.next = file.count;
    if (!file.HaveByte(where)) return;
  }
}

// Passes over up to `wanted` lines, at least one, from the ready byte at
// file.next, keeping only their lengths; the number passed. The lines
// within a fill of the buffer are passed in one search.
int PassLines(OpenFile& file, int wanted, FailureLocation where) {
  std::size_t length = 0;      // the bytes of the current line so far
  bool afterLineFeed = false;  // the last byte taken is an LF of this line
  int remaining = wanted;      // the lines still to pass, this one included
  for (;;) {  // one fill of the buffer a round
    const char* const buffer = file.buffer.get();
    const char* const end = buffer + file.count;
    const char* run = buffer + file.next;  // the first byte not yet taken
    StopFinder finder(run, end);
    for (;;) {
      const char* const stop = finder.Next(run);
      length += static_cast<std::size_t>(stop - run);
      if (length > static_cast<std::size_t>(kLongestLine)) {
        file.next = static_cast<int>(run - buffer);
        throw RunTimeError(failure::kIllegalFunctionCall, where);
      }
      // `afterLineFeed` holds while no run has been taken since the LF, that
      // is while the stop is where the run would start.
      if (stop == end) {
        afterLineFeed = afterLineFeed && stop == run;
        break;
      }
      const auto byte = static_cast<unsigned char>(*stop);
      if (byte == kCarriageReturn && !(afterLineFeed && stop == run)) {  // the end of a line
        const char* next = stop + 1;
        if (end - next >= 2) {  // the LF, if any, and a byte after it are in the buffer
          if (static_cast<unsigned char>(*next) == kLineFeed) {
            finder.TakeNext(stop);
            ++next;
          }
          if (--remaining == 0 || static_cast<unsigned char>(*next) == kEndMark) {
            file.next = static_cast<int>(next - buffer);
            return wanted - remaining;
          }
          // Another line starts here.
          length = 0;
          afterLineFeed = false;
          run = next;
          continue;
        }
        // Near the end of the buffer: the LF may come with the next fill.
        --remaining;
        if (next == end) {
          file.next = file.count;
          if (file.HaveByte(where) && file.Peek() == kLineFeed) ++file.next;
        } else {
          file.next = static_cast<int>(next - buffer);
          if (static_cast<unsigned char>(*next) == kLineFeed) ++file.next;
        }
        return wanted - remaining;
      }
      if (byte == kEndMark) {
        file.next = static_cast<int>(stop - buffer);
        file.endMet = true;
        return wanted - remaining + 1;
      }
      if (byte != 0 && ++length > static_cast<std::size_t>(kLongestLine)) {
        file.next = static_cast<int>(stop - buffer);
        throw RunTimeError(failure::kIllegalFunctionCall, where);
      }
      afterLineFeed = byte == kLineFeed;
      run = stop + 1;
    }
    // The line goes on in the next fill.
    file.next = file.count;
    if (!file.HaveByte(where)) return wanted - remaining + 1;
  }
}

}  // namespace

struct SequentialFiles::Table {
  std::array<std::unique_ptr<OpenFile>, kHighestNumber + 1> entries;  // by number; 0 unused
  int highestUsed = 0;  // no number above it has been used, so the scans stop there

  // The entries from number 1 up to the highest used, some of them empty.
  std::span<const std::unique_ptr<OpenFile>> Used() const {
    return std::span(entries).subspan(1, static_cast<std::size_t>(highestUsed));
  }

  // Puts `file` into the table under its number, holding the system file
  // `fd` whose status is `status`.
  void Insert(std::unique_ptr<OpenFile> file, int fd, const struct stat& status) {
    file->systemFile = fd;
    file->kind = KindOf(status.st_mode);
    file->device = status.st_dev;
    file->inode = status.st_ino;
    highestUsed = std::max(highestUsed, file->number);
    entries[static_cast<std::size_t>(file->number)] = std::move(file);
  }

  OpenFile* Find(int number) const {
    if (number < 1 || number > kHighestNumber) return nullptr;
    return entries[static_cast<std::size_t>(number)].get();
  }

  // The file open under `number`: failure 52 when none is, `wrongMode`
  // when it is open in the other direction.
  OpenFile& Use(int number, Direction direction, int wrongMode, FailureLocation where) const {
    OpenFile* file = Find(number);
    if (file == nullptr) throw RunTimeError(failure::kBadFileNameOrNumber, where);
    if (file->direction != direction) throw RunTimeError(wrongMode, where);
    return *file;
  }

  // Failure 52 for a number outside 1 to 255, 55 for one in use, 5 for a
  // record length outside 1 to the longest Text.
  void CheckFree(int number, int recordLength, FailureLocation where) const {
    if (number < 1 || number > kHighestNumber) throw RunTimeError(failure::kBadFileNameOrNumber, where);
    if (Find(number) != nullptr) throw RunTimeError(failure::kFileAlreadyOpen, where);
    if (recordLength <= 0 || recordLength > kLongestRecord) {
      throw RunTimeError(failure::kIllegalFunctionCall, where);
    }
  }

  bool SameIdentityOpen(dev_t device, ino_t inode) const {
    for (const std::unique_ptr<OpenFile>& entry : Used()) {
      if (entry && entry->device == device && entry->inode == inode) return true;
    }
    return false;
  }

  // True when an open file's full path is `fullName`. The full paths are
  // worked out here, when first asked for, from the names as opened.
  bool SameNameOpen(const std::string& fullName) {
    for (const std::unique_ptr<OpenFile>& entry : Used()) {
      if (!entry) continue;
      if (entry->fullName.empty()) entry->fullName = FullName(entry->absoluteName);
      if (entry->fullName == fullName) return true;
    }
    return false;
  }

  // A new entry, not yet holding a system file.
  static std::unique_ptr<OpenFile> MakeEntry(int number, Direction direction, int recordLength) {
    auto file = std::make_unique<OpenFile>();
    file->number = number;
    file->direction = direction;
    file->recordLength = recordLength;
    file->buffer = std::make_unique<char[]>(static_cast<std::size_t>(recordLength) + kScanSlack);
    return file;
  }

  // Ends the file at once without writing more: a regular file open for
  // writing is cut to what it has taken, the descriptor is closed and the
  // entry removed.
  void GiveUp(OpenFile& file) {
    if (file.direction == Direction::kWriting && file.kind == Kind::kRegular) {
      CutRetrying(file.systemFile, file.written);
    }
    CloseDescriptor(file.systemFile);
    entries[static_cast<std::size_t>(file.number)].reset();
  }

  // Writes the waiting bytes to the file. When the file takes them only in
  // part or not at all, the file is given up and the failure raised.
  void WriteOut(OpenFile& file, FailureLocation where) {
    if (file.count == 0) return;
    const PipeSignalHold hold(file.kind == Kind::kStream);
    const auto waiting = static_cast<std::size_t>(file.count);
    std::size_t done = 0;
    int error = -1;
    while (done < waiting) {
      const ssize_t n = write(file.systemFile, file.buffer.get() + done, waiting - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (n == 0) {
        error = kShortWrite;
        break;
      }
      done += static_cast<std::size_t>(n);
      file.written += n;
      if (file.kind == Kind::kDevice && done < waiting) {
        error = kShortWrite;
        break;
      }
    }
    if (error == -1) {
      file.count = 0;
      return;
    }
    const FileAction action = file.kind == Kind::kDevice ? FileAction::kWriteDevice : FileAction::kWriteFile;
    GiveUp(file);
    RaiseSystemFailure(error, action, where);
  }

  // Puts `bytes` into the file's buffer, writing it out first whenever it
  // is full and another byte comes.
  void Put(OpenFile& file, std::string_view bytes, FailureLocation where) {
    while (!bytes.empty()) {
      if (file.count == file.recordLength) WriteOut(file, where);
      const std::size_t room = static_cast<std::size_t>(file.recordLength - file.count);
      const std::size_t n = std::min(room, bytes.size());
      std::memcpy(file.buffer.get() + file.count, bytes.data(), n);
      file.count += static_cast<int>(n);
      bytes.remove_prefix(n);
    }
  }

  // Closes the file under `number`, if any: a file open for writing gets
  // its write-out and is cut to what it has taken. The entry is removed
  // even when that fails, and then the failure is raised.
  void Close(int number, FailureLocation where) {
    OpenFile* file = Find(number);
    if (file == nullptr) return;
    if (file->direction == Direction::kReading) {
      CloseDescriptor(file->systemFile);
      entries[static_cast<std::size_t>(number)].reset();
      return;
    }
    WriteOut(*file, where);
    int error = 0;
    if (file->kind == Kind::kRegular) error = CutRetrying(file->systemFile, file->written);
    const int closeError = CloseDescriptor(file->systemFile);
    if (error == 0) error = closeError;
    const FileAction action = file->kind == Kind::kDevice ? FileAction::kWriteDevice : FileAction::kWriteFile;
    entries[static_cast<std::size_t>(number)].reset();
    if (error != 0) RaiseSystemFailure(error, action, where);
  }
};

SequentialFiles::SequentialFiles() : table_(std::make_unique<Table>()) {}

SequentialFiles::~SequentialFiles() {
  for (const std::unique_ptr<OpenFile>& entry : table_->Used()) {
    if (entry) CloseDescriptor(entry->systemFile);
  }
}

int SequentialFiles::FreeFileNumber() const {
  int number = 1;
  while (table_->Find(number) != nullptr) ++number;
  return number;
}

void SequentialFiles::OpenInput(const Text& name, int number, int recordLength) {
  const FailureLocation where = kOpenInputLocation;
  const std::string path = CheckedName(name, where);
  table_->CheckFree(number, recordLength, where);
  std::unique_ptr<OpenFile> file = Table::MakeEntry(number, Direction::kReading, recordLength);
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseSystemFailure(errno, FileAction::kOpenForReading, where, path);
  struct stat status {};
  int error = fstat(fd, &status) == 0 ? 0 : errno;
  // A directory opens but cannot be read as a file: refuse it here.
  if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  if (error != 0) {
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForReading, where, path);
  }
  if (file->fullName.empty()) file->absoluteName = AbsoluteName(path);
  table_->Insert(std::move(file), fd, status);
}

void SequentialFiles::OpenOutput(const Text& name, int number, int recordLength) {
  const FailureLocation where = kOpenOutputLocation;
  const std::string path = CheckedName(name, where);
  table_->CheckFree(number, recordLength, where);
  std::unique_ptr<OpenFile> file = Table::MakeEntry(number, Direction::kWriting, recordLength);
  // Same-file rule, before anything is opened or created: an existing file
  // by its identity (so links to an open file count), a missing one by its
  // full name.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (table_->SameIdentityOpen(status.st_dev, status.st_ino)) throw RunTimeError(failure::kFileAlreadyOpen, where);
  } else if (errno == ENOENT) {
    file->fullName = FullName(AbsoluteName(path), /*missing=*/true);
    if (table_->SameNameOpen(file->fullName)) throw RunTimeError(failure::kFileAlreadyOpen, where);
  }
  // Never O_TRUNC: the old contents stay until they are written over.
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseSystemFailure(errno, FileAction::kOpenForWriting, where, path);
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForWriting, where, path);
  }
  // The file may have been replaced since it was looked at.
  if (table_->SameIdentityOpen(status.st_dev, status.st_ino)) {
    CloseDescriptor(fd);
    throw RunTimeError(failure::kFileAlreadyOpen, where);
  }
  if (file->fullName.empty()) file->absoluteName = AbsoluteName(path);
  table_->Insert(std::move(file), fd, status);
}

bool SequentialFiles::AtEnd(int number) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kBadFileMode, kAtEndLocation);
  return !file.HaveByte(kAtEndLocation);
}

Text SequentialFiles::ReadLine(int number) {
  Text line;
  ReadLine(number, line);
  return line;
}

void SequentialFiles::ReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  if (!file.HaveByte(kReadLineLocation)) throw RunTimeError(failure::kInputPastEnd, kReadLineLocation);
  ReadLineInto(file, line, kReadLineLocation);
}

bool SequentialFiles::TryReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  if (!file.HaveByte(kReadLineLocation)) return false;
  ReadLineInto(file, line, kReadLineLocation);
  return true;
}

int SequentialFiles::SkipLines(int number, int count) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  int passed = 0;
  while (passed < count && file.HaveByte(kReadLineLocation)) passed += PassLines(file, count - passed, kReadLineLocation);
  return passed;
}

std::int16_t SequentialFiles::ReadInteger(int number) {
  const FailureLocation where = kReadIntegerLocation;
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, where);
  while (file.HaveByte(where) && file.Peek() == ' ') ++file.next;
  if (!file.HaveByte(where)) throw RunTimeError(failure::kInputPastEnd, where);
  NumberField field;
  bool blankEnded = false;
  bool afterLineFeed = false;  // the last byte read is an LF of the field
  while (file.HaveByte(where)) {
    const unsigned char byte = file.Peek();
    ++file.next;
    if (byte == ' ') {
      blankEnded = true;
      break;
    }
    if (byte == ',') break;
    if (byte == kCarriageReturn) {
      if (afterLineFeed) {
        afterLineFeed = false;
        continue;
      }
      if (file.HaveByte(where) && file.Peek() == kLineFeed) ++file.next;
      break;
    }
    afterLineFeed = byte == kLineFeed;
    if (byte != 0) field.Feed(byte);
  }
  if (blankEnded) {
    while (file.HaveByte(where) && file.Peek() == ' ') ++file.next;
    if (file.HaveByte(where)) {
      if (file.Peek() == ',') {
        ++file.next;
      } else if (file.Peek() == kCarriageReturn) {
        ++file.next;
        if (file.HaveByte(where) && file.Peek() == kLineFeed) ++file.next;
      }
    }
  }
  const NumberField::Result result = field.Finish();
  if (result.failure != 0) throw RunTimeError(result.failure, where);
  return result.value;
}

void SequentialFiles::Rewind(int number) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kBadFileMode, kRewindLocation);
  if (lseek(file.systemFile, 0, SEEK_SET) < 0) RaiseSystemFailure(errno, FileAction::kSeek, kRewindLocation);
  file.count = 0;
  file.next = 0;
  file.endMet = false;
}

void SequentialFiles::WriteText(int number, const Text& text) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteTextLocation);
  table_->Put(file, text.Bytes(), kWriteTextLocation);
}

void SequentialFiles::WriteLine(int number, const Text& text) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteLineLocation);
  table_->Put(file, text.Bytes(), kWriteLineLocation);
  table_->Put(file, "\r\n", kWriteLineLocation);
}

void SequentialFiles::WriteInteger(int number, std::int16_t value) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteIntegerLocation);
  // Sign byte, up to five digits, a blank, CR LF.
  std::array<char, 9> form{};
  std::size_t length = 0;
  form[length++] = value < 0 ? '-' : ' ';
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::array<char, 5> digits{};
  std::size_t digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (digitCount > 0) form[length++] = digits[--digitCount];
  form[length++] = ' ';
  form[length++] = '\r';
  form[length++] = '\n';
  table_->Put(file, std::string_view(form.data(), length), kWriteIntegerLocation);
}

void SequentialFiles::Close(int number) { table_->Close(number, kCloseLocation); }

void SequentialFiles::CloseAll() {
  for (int number = 1; number <= table_->highestUsed; ++number) table_->Close(number, kCloseAllLocation);
}

bool SequentialFiles::IsOpen(int number) const { return table_->Find(number) != nullptr; }

}  // namespace dictumix
