#ifndef DICTUMIX_TESTS_SUPPORT_FILE_READS_H_
#define DICTUMIX_TESTS_SUPPORT_FILE_READS_H_

#include <cstdint>

#include "runtime/files/sequential_files.h"
#include "runtime/lines/text.h"

namespace dictumix::testing {

// The next line of the file open as `number`, as a new Text.
inline Text ReadLineOf(SequentialFiles& files, int number) {
  Text line;
  files.ReadLine(number, line);
  return line;
}

// The next number of the file open as `number`.
inline std::int16_t ReadIntegerOf(SequentialFiles& files, int number) {
  bool digit = false;
  return files.ReadInteger(number, digit);
}

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_FILE_READS_H_
