#ifndef DICTUMIX_FUZZ_FUZZ_SUPPORT_H_
#define DICTUMIX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix::fuzzing {

// The longest line the file layer hands out; one byte more is failure 5.
inline constexpr std::size_t kLongestLine = 32766;

// A private directory under $TMPDIR (or /tmp), made once per process and
// removed with everything in it when the process exits normally.
class PrivateDirectory {
 public:
  // The process's directory, made on the first call.
  static PrivateDirectory& Get();

  // The directory's absolute path.
  const std::string& Path() const { return path_; }
  // `name` inside the directory, as an absolute path.
  std::string File(std::string_view name) const;
  // Removes every entry of the directory, leaving it empty.
  void Empty() const;

 private:
  PrivateDirectory();
  std::string path_;
};

// Writes `bytes` to `path`, replacing the file; aborts when that fails.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// Reads the whole file at `path` into `bytes`; false when it cannot be opened.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// The number of descriptors the process has open.
int OpenDescriptorCount();

// Prints `what` and the input in escaped form to standard error, then aborts,
// so that the fuzzer keeps the input as a finding.
[[noreturn]] void Violation(const char* what, std::string_view input);
// The bytes as C-style escapes, for the reports.
std::string Escaped(std::string_view bytes);

// What the line rules of the file layer make of a file's bytes: a line ends
// at CR LF or a lone CR (but a CR right after an LF of the same line is
// kept), NUL bytes are dropped, the byte 26 ends the file.
struct LineModel {
  std::vector<std::string> lines;  // the lines read before the end or the long line
  bool tooLong = false;     // the next line exceeds kLongestLine: failure 5
  bool ambiguous = false;   // holds LF NUL... CR, where the rules leave a choice
};

// The lines of `bytes` under those rules.
LineModel ModelLines(std::string_view bytes);

// What ReadInteger makes of the first number of a file.
struct NumberOutcome {
  int value = 0;    // the number read, when failure is 0
  int failure = 0;  // the failure raised, or 0
};

// The first number of `bytes` where the decimal rules leave no choice: a
// file of blanks fails with 62; a field without a digit reads as 0; a field
// of sign, digits and an optional fraction (followed by anything that cannot
// continue a number) reads as its value rounded half to even, or fails with
// 6 outside -32768 to 32767. Nothing for any other field (exponents, the
// & notations, type marks, LF, NUL or tab in the field, long fractions).
std::optional<NumberOutcome> ModelFirstNumber(std::string_view bytes);

// The number form WriteInteger gives `value`: sign byte, digits, blank, CR LF.
std::string NumberForm(std::int16_t value);

// Splits `bytes` at every occurrence of `separator` into at most `parts`
// pieces (the last piece keeps any further separators); missing pieces are
// empty.
std::vector<std::string_view> SplitParts(std::string_view bytes, std::string_view separator,
                                         std::size_t parts);

}  // namespace dictumix::fuzzing

#endif  // DICTUMIX_FUZZ_FUZZ_SUPPORT_H_
