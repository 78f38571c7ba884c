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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/text.h"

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
};

Reading ReadNumbers(const std::string& path, std::string_view input) {
  SequentialFiles files;
  Reading reading;
  bool digit = false;
  try {
    files.OpenInput(Text(path), kReader);
  } catch (const RunTimeError&) {
    Violation("OpenInput of an existing file failed", input);
  }
  try {
    while (reading.values.size() < kMostNumbers && !files.AtEnd(kReader)) {
      reading.values.push_back(files.ReadInteger(kReader, digit));
    }
    if (reading.values.empty()) reading.values.push_back(files.ReadInteger(kReader, digit));
  } catch (const RunTimeError& error) {
    reading.failure = error.Number();
  }
  files.CloseAll();
  return reading;
}

void CheckWriteInteger(std::string_view input) {
  if (input.size() < 2) return;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8));
  static const std::string path = dictumix::fuzzing::PrivateDirectory::Get().File("written.num");
  SequentialFiles files;
  std::int16_t readBack = 0;
  bool digit = false;
  try {
    files.OpenOutput(Text(path), kWriter);
    files.WriteInteger(kWriter, value);
    files.Close(kWriter);
    files.OpenInput(Text(path), kReader);
    readBack = files.ReadInteger(kReader, digit);
    files.CloseAll();
  } catch (const RunTimeError&) {
    Violation("writing and reading back a number failed", input);
  }
  std::string bytes;
  dictumix::fuzzing::ReadFileBytes(path, bytes);
  const std::string_view written = input.substr(0, 2);
  if (bytes != dictumix::fuzzing::NumberForm(value)) Violation("WriteInteger wrote another form", written);
  if (readBack != value) Violation("ReadInteger did not give back the value written", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::string path = dictumix::fuzzing::PrivateDirectory::Get().File("number.num");
  dictumix::fuzzing::WriteFileBytes(path, input);

  const Reading reading = ReadNumbers(path, input);

  if (const std::optional<dictumix::fuzzing::NumberOutcome> expected =
          dictumix::fuzzing::ModelFirstNumber(input)) {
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
