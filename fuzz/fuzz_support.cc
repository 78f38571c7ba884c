/*
 * Gives fuzz targets scratch files, a failure report that aborts, and models of the number and
 * line rules to compare results with. The models work on the bytes alone and mark input they
 * cannot settle, by an empty optional or the ambiguous flag, so that a target can skip it. The
 * private directory is shared by the whole process: the first Get makes it and an exit handler
 * removes it, which an abort skips.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dictumix::fuzzing {

namespace {

void RemoveEntries(const std::string& path) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return;
  const int directoryFd = dirfd(directory);
  // The names are collected before the first removal, because POSIX leaves open what readdir
  // returns for entries removed during the scan.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    // Linux reports EISDIR when a plain unlink meets a directory, so no stat is needed. A symbolic
    // link is removed itself and its target stays.
    if (unlinkat(directoryFd, name.c_str(), 0) != 0 && errno == EISDIR) {
      RemoveEntries(path + "/" + name);
      unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR);
    }
  }
  closedir(directory);
}

void RemoveAtExit() {
  const std::string& path = PrivateDirectory::Get().Path();
  RemoveEntries(path);
  rmdir(path.c_str());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Cuts the bytes at byte 26, skips blanks, takes the field up to a blank, comma or CR, then parses
// sign, whole digits and fraction. "  -2.5,7" gives the field "-2.5", an exact half on the even 2,
// and so -2.
std::optional<NumberOutcome> ModelFirstNumber(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
  std::size_t p = 0;
  while (p < data.size() && data[p] == ' ') ++p;
  if (p == data.size()) return NumberOutcome{0, 62};
  std::size_t end = p;
  while (end < data.size() && data[end] != ' ' && data[end] != ',' && data[end] != '\r') ++end;
  const std::string_view field = data.substr(p, end - p);
  // LF, NUL and tab have rules of their own inside a field; the rarer
  // notations start with or end in these marks.
  if (field.find_first_of(std::string_view("\n\0\t&%!#", 7)) != std::string_view::npos) {
    return std::nullopt;
  }
  bool anyDigit = false;
  for (const char c : field) anyDigit = anyDigit || IsDigit(c);
  if (!anyDigit) return NumberOutcome{0, 0};

  std::size_t q = 0;
  bool negative = false;
  if (q < field.size() && (field[q] == '+' || field[q] == '-')) negative = field[q++] == '-';
  const std::size_t wholeStart = q;
  while (q < field.size() && IsDigit(field[q])) ++q;
  std::string_view whole = field.substr(wholeStart, q - wholeStart);
  // The field has a digit, but not where the number should begin, as in "x5" or ".5".
  if (whole.empty()) return std::nullopt;
  std::string_view fraction;
  // A point is taken only with a digit after it; "5." leaves q on the point, and the next test
  // gives the field up.
  if (q + 1 < field.size() && field[q] == '.' && IsDigit(field[q + 1])) {
    const std::size_t fractionStart = ++q;
    while (q < field.size() && IsDigit(field[q])) ++q;
    fraction = field.substr(fractionStart, q - fractionStart);
  }
  // strchr would also match a NUL, but fields holding one have been turned away above.
  if (q < field.size() && std::strchr("0123456789.EeDd", field[q]) != nullptr) {
    return std::nullopt;  // an exponent or a stray point: left to the conversion
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Without leading zeros, seven digits are at least 1000000 and out of range whatever follows.
  // The limit also keeps magnitude from overflowing.
  if (whole.size() > 6) return NumberOutcome{0, 6};
  if (fraction.size() > 8) return std::nullopt;  // beyond what a double settles exactly

  long magnitude = 0;
  for (const char c : whole) magnitude = magnitude * 10 + (c - '0');
  // Rounds the magnitude half to even before the sign is applied: 2.5 gives 2, 3.5 gives 4 and
  // 2.51 gives 3.
  if (!fraction.empty()) {
    const bool aboveHalf = fraction[0] > '5' ||
                           (fraction[0] == '5' &&
                            fraction.substr(1).find_first_not_of('0') != std::string_view::npos);
    const bool exactHalf = fraction[0] == '5' && !aboveHalf;
    if (aboveHalf || (exactHalf && magnitude % 2 == 1)) ++magnitude;
  }
  const long value = negative ? -magnitude : magnitude;
  // The range is tested after rounding, so 32767.5 becomes 32768 and fails, while -32768.5 becomes
  // -32768 and passes.
  if (value < -32768 || value > 32767) return NumberOutcome{0, 6};
  return NumberOutcome{static_cast<int>(value), 0};
}

std::string NumberForm(std::int16_t value) {
  std::string form(1, value < 0 ? '-' : ' ');
  // Taken as an int, because the magnitude of -32768 does not fit in 16 bits.
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  form += std::to_string(magnitude);
  form += " \r\n";
  return form;
}

PrivateDirectory& PrivateDirectory::Get() {
  // Never deleted, so the object still exists when RemoveAtExit asks for its path during exit.
  static PrivateDirectory* directory = new PrivateDirectory();
  return *directory;
}

PrivateDirectory::PrivateDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/dictumix-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place and so needs a writable copy ending in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("dictumix fuzz: mkdtemp");
    std::abort();
  }
  path_ = buffer.data();
  std::atexit(RemoveAtExit);
}

std::string PrivateDirectory::File(std::string_view name) const {
  std::string path = path_;
  path += '/';
  path += name;
  return path;
}

void PrivateDirectory::Empty() const { RemoveEntries(path_); }

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  std::size_t done = 0;
  // write may take fewer bytes than asked for, so the loop goes on from what is done. Empty input
  // skips it and leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    done += static_cast<std::size_t>(written);
  }
  close(fd);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A read error ends the loop as the end of the file does; the result true says only that the
    // file was opened.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

int OpenDescriptorCount() {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return count - 1;  // the directory's own descriptor
}

std::string Escaped(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // As a signed char, a byte from 128 up would be negative and index kDigits out of range; 0xE9
    // comes out as \xe9.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (byte >= 32 && byte < 127) {
          out += c;
        } else {
          out += "\\x";
          out += kDigits[byte >> 4];
          out += kDigits[byte & 0xF];
        }
    }
  }
  return out;
}

void Violation(const char* what, std::string_view input) {
  std::fprintf(stderr, "\ndictumix fuzz: invariant violated: %s\ninput: \"%s\"\n", what,
               Escaped(input).c_str());
  std::fflush(stderr);
  std::abort();
}

// Takes one line per turn of the outer loop. "a", LF, CR, "b", CR, LF, CR gives two lines: "a",
// LF, CR, "b", as the CR after the LF is kept, and an empty one.
LineModel ModelLines(std::string_view bytes) {
  LineModel model;
  const std::size_t stop = bytes.find('\x1a');
  const std::string_view data = bytes.substr(0, stop);
  std::size_t p = 0;
  while (p < data.size()) {
    std::string line;
    bool lastWasLineFeed = false;  // the last byte taken into the line is an LF
    bool nulAfterLineFeed = false;  // NULs were dropped since that LF
    for (;;) {
      const auto c = static_cast<unsigned char>(data[p++]);
      if (c == '\r') {
        if (nulAfterLineFeed) model.ambiguous = true;
        if (lastWasLineFeed) {
          line += '\r';
          lastWasLineFeed = false;
          nulAfterLineFeed = false;
        } else {
          if (p < data.size() && data[p] == '\n') ++p;
          break;
        }
      } else if (c == '\n') {
        line += '\n';
        lastWasLineFeed = true;
        nulAfterLineFeed = false;
      } else if (c == 0) {
        if (lastWasLineFeed) nulAfterLineFeed = true;
      } else {
        line += static_cast<char>(c);
        lastWasLineFeed = false;
        nulAfterLineFeed = false;
      }
      // Tested after each byte, so a line of exactly kLongestLine passes. The overlong line is not
      // added, but those before it are returned.
      if (line.size() > kLongestLine) {
        model.tooLong = true;
        return model;
      }
      // Keeps data[p++] within the bytes, and lets a last line without a CR still be added.
      if (p == data.size()) break;
    }
    model.lines.push_back(std::move(line));
  }
  return model;
}

// With the separator "|", "a|b|c" in 2 parts gives "a" and "b|c"; "a" in 3 parts gives "a" and two
// empty pieces. The pieces are views into the caller's bytes, which must outlive them.
std::vector<std::string_view> SplitParts(std::string_view bytes, std::string_view separator,
                                         std::size_t parts) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < parts) {
    const std::size_t found = bytes.find(separator);
    if (found == std::string_view::npos) break;
    pieces.push_back(bytes.substr(0, found));
    bytes.remove_prefix(found + separator.size());
  }
  pieces.push_back(bytes);
  while (pieces.size() < parts) pieces.push_back(std::string_view());
  return pieces;
}

}  // namespace dictumix::fuzzing
