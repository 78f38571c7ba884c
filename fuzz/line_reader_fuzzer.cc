// Fuzz target: the file layer's line reader on hostile bytes.
//
// The input is written to a file, which is read with AtEnd and ReadLine to
// its end, rewound once and read again. Besides crashes and sanitizer
// reports, every pass must give the lines that the line rules make of the
// bytes, whatever the record length, and a read past the end must fail with
// 62. Failures the rules call for (62, 5 for an overlong line) are expected
// outcomes and caught here.

#include <cstddef>
#include <cstdint>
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

constexpr int kFile = 1;

// What one pass over the file gave.
struct Pass {
  std::vector<std::string> lines;
  int failure = 0;     // the failure that ended the pass early, or 0
  int pastEnd = 0;     // the failure of a ReadLine after AtEnd turned true
};

Pass ReadToEnd(SequentialFiles& files, std::string_view input) {
  Pass pass;
  try {
    while (!files.AtEnd(kFile)) {
      if (files.AtEnd(kFile)) Violation("AtEnd consumed a byte", input);
      Text line;
      files.ReadLine(kFile, line);
      pass.lines.emplace_back(line.Bytes());
    }
  } catch (const RunTimeError& error) {
    pass.failure = error.Number();
    return pass;
  }
  try {
    Text line;
    files.ReadLine(kFile, line);
  } catch (const RunTimeError& error) {
    pass.pastEnd = error.Number();
  }
  return pass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::string path = dictumix::fuzzing::PrivateDirectory::Get().File("lines.txt");
  dictumix::fuzzing::WriteFileBytes(path, input);

  SequentialFiles files;
  try {
    files.OpenInput(Text(path), kFile);
  } catch (const RunTimeError&) {
    Violation("OpenInput of an existing file failed", input);
  }

  const Pass first = ReadToEnd(files, input);
  try {
    files.Rewind(kFile);
  } catch (const RunTimeError&) {
    Violation("Rewind of an open input file failed", input);
  }
  const Pass second = ReadToEnd(files, input);
  files.CloseAll();

  if (first.lines != second.lines || first.failure != second.failure ||
      first.pastEnd != second.pastEnd) {
    Violation("the pass after Rewind differs from the first pass", input);
  }
  if (first.failure != 0 && first.failure != 5) {
    Violation("ReadLine failed with a number other than 5", input);
  }

  const dictumix::fuzzing::LineModel model = dictumix::fuzzing::ModelLines(input);
  if (model.ambiguous) return 0;
  if (first.lines != model.lines) Violation("the lines read differ from the line rules", input);
  if (model.tooLong) {
    if (first.failure != 5) Violation("a line over 32766 bytes did not fail with 5", input);
  } else {
    if (first.failure != 0) Violation("a line within the limit failed", input);
    if (first.pastEnd != 62) Violation("ReadLine at the end did not fail with 62", input);
  }
  return 0;
}
