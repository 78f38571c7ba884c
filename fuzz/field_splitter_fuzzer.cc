// Fuzz target: the field splitter of quotation records.
//
// Input: one byte whose low two bits give a delimiter length k (0 to 3),
// k delimiter bytes, then the record (cut to the longest Text). ExtractField
// runs for n from -1 to 10 with the program's one-byte delimiter 254 and
// with the split-off delimiter. It must never fail; with any one-byte
// delimiter each field must be the bytes between the (n-1)-th and the n-th
// delimiter; with any delimiter, n below 1 or an empty delimiter give the
// empty Text, and a field is a piece of the record without the delimiter.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "inputs/quote_record.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/lines/text.h"

namespace {

using dictumix::RunTimeError;
using dictumix::Text;
using dictumix::fuzzing::Violation;

// Field n (from 1) of `record` split at every `delimiter` byte.
std::string_view ModelField(std::string_view record, char delimiter, int n) {
  std::size_t start = 0;
  for (int skipped = 1; skipped < n; ++skipped) {
    const std::size_t found = record.find(delimiter, start);
    if (found == std::string_view::npos) return {};
    start = found + 1;
  }
  const std::size_t end = record.find(delimiter, start);
  return record.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

void CheckDelimiter(const Text& record, const Text& delimiter, std::string_view input) {
  const std::string_view bytes = record.Bytes();
  const std::string_view mark = delimiter.Bytes();
  for (int n = -1; n <= 10; ++n) {
    Text field;
    try {
      field = dictumix::ExtractField(record, delimiter, n);
    } catch (const RunTimeError&) {
      Violation("ExtractField failed", input);
    }
    const std::string_view got = field.Bytes();
    if (n < 1 || mark.empty()) {
      if (!got.empty()) Violation("a field number below 1 or an empty delimiter gave bytes", input);
      continue;
    }
    if (mark.size() == 1) {
      if (got != ModelField(bytes, mark[0], n)) {
        Violation("a field differs from the bytes between its delimiters", input);
      }
      continue;
    }
    if (!got.empty() && bytes.find(got) == std::string_view::npos) {
      Violation("a field is not a piece of its record", input);
    }
    if (got.find(mark) != std::string_view::npos) Violation("a field holds its delimiter", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t delimiterLength = static_cast<unsigned char>(input[0]) & 3u;
  std::string_view rest = input.substr(1);
  const std::string_view delimiter = rest.substr(0, delimiterLength);
  rest.remove_prefix(delimiter.size());
  const Text record(rest.substr(0, static_cast<std::size_t>(Text::kMaxLength)));

  const Text programDelimiter = Text::FromByte(dictumix::kFieldDelimiter);
  CheckDelimiter(record, programDelimiter, input);
  CheckDelimiter(record, Text(delimiter), input);
  return 0;
}
