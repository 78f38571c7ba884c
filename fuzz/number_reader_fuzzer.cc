// Fuzz target: the file layer's number reader on hostile bytes.
//
// The input is written to a file and read with ReadInteger, number after
// number, until the file ends or a read fails (62 past the end, 6 for
// overflow, or whatever the rarer notations raise). Checked besides crashes
// and sanitizer reports:
// - the same bytes read under another record length give the same numbers
//   and the same failure;
// - the first number, when its field is plain decimal (sign, digits, an
//   optional fraction, whatever cannot continue a number after it), is the
//   value rounded half to even, or failure 6 beyond the 16-bit range; a
//   field without any digit reads as 0; a file of blanks fails with 62;
// - WriteInteger of a value taken from the input writes the number form
//   (sign byte, digits, blank, CR LF), and ReadInteger gives the value back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_files.h"
#include "runtime/text.h"

namespace {

using dictumix::RunTimeError;
using dictumix::SequentialFiles;
using dictumix::Text;
using dictumix::fuzzing::Violation;

constexpr int kReader = 1;
constexpr int kWriter = 2;
constexpr int kMostNumbers = 64;

// What reading the file number by number gave.
struct Reading {
  std::vector<std::int16_t> values;
  int failure = 0;  // the failure that ended the reading, or 0 at the end
  friend bool operator==(const Reading&, const Reading&) = default;
};

Reading ReadNumbers(const std::string& path, int recordLength, std::string_view input) {
  SequentialFiles files;
  Reading reading;
  try {
    files.OpenInput(Text(path), kReader, recordLength);
  } catch (const RunTimeError&) {
    Violation("OpenInput of an existing file failed", input);
  }
  try {
    while (reading.values.size() < kMostNumbers && !files.AtEnd(kReader)) {
      reading.values.push_back(files.ReadInteger(kReader));
    }
    if (reading.values.empty()) reading.values.push_back(files.ReadInteger(kReader));
  } catch (const RunTimeError& error) {
    reading.failure = error.Number();
  }
  files.CloseAll();
  return reading;
}

// The first number's outcome where the plain decimal rules leave no choice:
// a value, or a failure number; nothing when the field uses anything else.
struct Expected {
  int value = 0;
  int failure = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Expected> ExpectFirstNumber(std::string_view input) {
  std::string_view data = input.substr(0, input.find('\x1a'));
  std::size_t p = 0;
  while (p < data.size() && data[p] == ' ') ++p;
  if (p == data.size()) return Expected{0, 62};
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
  if (!anyDigit) return Expected{0, 0};

  std::size_t q = 0;
  bool negative = false;
  if (q < field.size() && (field[q] == '+' || field[q] == '-')) negative = field[q++] == '-';
  const std::size_t intStart = q;
  while (q < field.size() && IsDigit(field[q])) ++q;
  std::string_view whole = field.substr(intStart, q - intStart);
  if (whole.empty()) return std::nullopt;
  std::string_view fraction;
  if (q + 1 < field.size() && field[q] == '.' && IsDigit(field[q + 1])) {
    const std::size_t fracStart = ++q;
    while (q < field.size() && IsDigit(field[q])) ++q;
    fraction = field.substr(fracStart, q - fracStart);
  }
  if (q < field.size() && std::strchr("0123456789.EeDd", field[q]) != nullptr) {
    return std::nullopt;  // an exponent or a stray point: left to the conversion
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  if (whole.size() > 6) return Expected{0, 6};
  if (fraction.size() > 8) return std::nullopt;  // beyond what a double settles exactly

  long magnitude = 0;
  for (const char c : whole) magnitude = magnitude * 10 + (c - '0');
  if (!fraction.empty()) {
    const bool aboveHalf = fraction[0] > '5' ||
                           (fraction[0] == '5' &&
                            fraction.substr(1).find_first_not_of('0') != std::string_view::npos);
    const bool exactHalf = fraction[0] == '5' && !aboveHalf;
    if (aboveHalf || (exactHalf && magnitude % 2 == 1)) ++magnitude;
  }
  const long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return Expected{0, 6};
  return Expected{static_cast<int>(value), 0};
}

std::string NumberForm(std::int16_t value) {
  std::string form(1, value < 0 ? '-' : ' ');
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  form += std::to_string(magnitude);
  form += " \r\n";
  return form;
}

void CheckWriteInteger(std::string_view input) {
  if (input.size() < 2) return;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8));
  static const std::string path = dictumix::fuzzing::PrivateDirectory::Get().File("written.num");
  SequentialFiles files;
  std::int16_t readBack = 0;
  try {
    files.OpenOutput(Text(path), kWriter);
    files.WriteInteger(kWriter, value);
    files.Close(kWriter);
    files.OpenInput(Text(path), kReader);
    readBack = files.ReadInteger(kReader);
    files.CloseAll();
  } catch (const RunTimeError&) {
    Violation("writing and reading back a number failed", input.substr(0, 2));
  }
  std::string bytes;
  dictumix::fuzzing::ReadFileBytes(path, bytes);
  if (bytes != NumberForm(value)) Violation("WriteInteger wrote another form", input.substr(0, 2));
  if (readBack != value) Violation("ReadInteger did not give back the value written", input.substr(0, 2));
}

int OtherRecordLength(std::string_view input) {
  static constexpr int kLengths[] = {1, 2, 3, 5, 13, 78};
  std::size_t pick = input.size();
  if (!input.empty()) pick += static_cast<unsigned char>(input.back());
  int length = kLengths[pick % std::size(kLengths)];
  if (input.size() > 4096) length = 511;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::string path = dictumix::fuzzing::PrivateDirectory::Get().File("number.num");
  dictumix::fuzzing::WriteFileBytes(path, input);

  const Reading reading = ReadNumbers(path, SequentialFiles::kDefaultRecordLength, input);
  if (!(ReadNumbers(path, OtherRecordLength(input), input) == reading)) {
    Violation("another record length read other numbers", input);
  }

  if (const std::optional<Expected> expected = ExpectFirstNumber(input)) {
    if (expected->failure != 0) {
      if (reading.values.size() != 0 || reading.failure != expected->failure) {
        Violation("the first number did not fail as the decimal rules say", input);
      }
    } else if (reading.values.empty() || reading.values.front() != expected->value) {
      Violation("the first number differs from its decimal value", input);
    }
  }

  CheckWriteInteger(input);
  return 0;
}
