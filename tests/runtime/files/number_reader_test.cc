// The number reader: fields split and converted, and their failures.
#include "runtime/files/number_reader.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/lines/line_scanner.h"
#include "runtime/files/sequential_files.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"
#include "tests/support/file_reads.h"

namespace dictumix {
namespace {

using testing::FailureOf;
using testing::WriteFile;

// Writes exact bytes to a file, opens it for input as number 1 and reads integers from it through
// the file table. One table of cases gives the numbers expected, another the failure raised, and
// the last test covers input whose field runs on past the bound on a line's bytes. The number is
// closed at the end of each pass, since the next pass opens another file under it.
class NumberReaderTest : public testing::FileTableTest {};

// --- Reading numbers -------------------------------------------------------

struct IntegerCase {
  const char* name;
  std::string bytes;
  // Also sets how many reads are made: a field left over shows only through atEndAfter.
  std::vector<int> values;  // the numbers read in turn
  // False only for "5 x": the read of 5 takes the blank, meets x and leaves it for a next read.
  bool atEndAfter;          // AtEnd once they are read
};

TEST_F(NumberReaderTest, ReadIntegerSplitsFieldsAndConvertsThem) {
  // Some literals are split so that an escape ends where it should: in "\x1a" "99" the digits
  // would otherwise join the hexadecimal escape. The string holding a NUL gives its length, 3,
  // because it would otherwise stop at the NUL. In the last case kLongestRawLine - 4 NULs and the
  // four bytes "12\r\n" come exactly to the bound, so dropped bytes count too.
  static const IntegerCase kCases[] = {
      {"program form", " 5 \r\n", {5}, true},
      {"negative", "-7", {-7}, true},
      {"half down to even", "2.5", {2}, true},
      {"half up to even", "3.5", {4}, true},
      {"first line empty", "\r\n", {0}, true},
      {"no digit", "abc", {0}, true},
      {"exponent", "1E3", {1000}, true},
      {"hexadecimal", "&HFF", {255}, true},
      {"octal", "&O17", {15}, true},
      {"type mark", "12%", {12}, true},
      {"lowest", "-32768", {-32768}, true},
      {"highest", " 32767 \r\n", {32767}, true},
      {"comma ends a field", "+12,5", {12, 5}, true},
      {"blanks then a comma", "5  ,6", {5, 6}, true},
      {"blank then CR LF", " 3 \r\n 4 \r\n", {3, 4}, true},
      {"blank then another field", "1 2", {1, 2}, true},
      {"blank, then a byte put back", "5 x", {5}, false},
      {"CR ends a field with its LF", "7\r\n8", {7, 8}, true},
      {"lone CR ends a field", "7\r8", {7, 8}, true},
      {"LF in a field passed over", "1\n2\r\n", {12}, true},
      {"CR after an LF skipped", "1\n\r2\r\n", {12}, true},
      {"NUL dropped", std::string("1\0" "2", 3), {12}, true},
      {"tab passed over", "1\t2", {12}, true},
      {"end mark ends the field", "42\x1a" "99", {42}, true},
      {"leading blanks", "    9\r\n", {9}, true},
      {"rest of the field ignored", "12abc,3", {12, 3}, true},
      {"NUL bytes up to the bound on a line's bytes", std::string(kLongestRawLine - 4, '\0') + "12\r\n", {12}, true},
  };
  for (const IntegerCase& c : kCases) {
    WriteFile("number.txt", c.bytes);
    files.OpenInput(Text("number.txt"), 1);
    std::vector<int> values;
    for (std::size_t i = 0; i < c.values.size(); ++i) values.push_back(testing::ReadIntegerOf(files, 1));
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(files.AtEnd(1), c.atEndAfter) << c.name;
    files.Close(1);
  }
}

TEST_F(NumberReaderTest, ReadIntegerFailures) {
  struct BadCase {
    const char* name;
    std::string bytes;
    int failure;
  };
  // Halves round to even before the range is checked: 32767.5 becomes 32768, one past the highest,
  // and fails with 6. A % mark turns the failure for 40000 from 6 into 13. With kLongestRawLine -
  // 3 NULs the line is one byte past the bound.
  static const BadCase kCases[] = {
      {"beyond 16 bits", "40000", 6},
      {"half rounds beyond", "32767.5", 6},
      {"huge exponent", "1E400", 6},
      {"30000 digits", std::string(30000, '9'), 6},
      {"empty file", "", 62},
      {"blanks only", "   ", 62},
      {"blanks, then the end mark", "  \x1a" "5", 62},
      {"integer mark after a fraction", "1.5%", 13},
      {"integer mark beyond 16 bits", "40000%", 13},
      {"NUL bytes past the bound on a line's bytes", std::string(kLongestRawLine - 3, '\0') + "12\r\n", 5},
      {"blanks past the bound on a line's bytes", std::string(kLongestRawLine + 1, ' ') + "12", 5},
  };
  for (const BadCase& c : kCases) {
    WriteFile("number.txt", c.bytes);
    files.OpenInput(Text("number.txt"), 1);
    // Only the read stands inside FailureOf, so an empty file has to open without a failure and
    // raise 62 when read.
    EXPECT_EQ(FailureOf([&] { testing::ReadIntegerOf(files, 1); }), c.failure) << c.name;
    files.Close(1);
  }
}

// A number field without an end in sight fails as a line too long does,
// instead of being read for ever.
TEST_F(NumberReaderTest, ANumberWithoutAnEndFails) {
  WriteFile("nul.num", std::string(kLongestRawLine + 1, '\0'));
  // The digit comes first here, so the blanks after a number count towards the bound as well.
  WriteFile("blanks.num", "1" + std::string(kLongestRawLine + 1, ' ') + "\r\n");
  WriteFile("long.num", std::string(100000, '\0') + "7\r\n");
  const struct {
    const char* name;
    // 0 stands for a read that raises nothing: the 100000 NULs of long.num stay within the bound,
    // and its 7 is reached.
    int failure;
  } kCases[] = {{"/dev/zero", 5}, {"nul.num", 5}, {"blanks.num", 5}, {"long.num", 0}};
  for (const auto& c : kCases) {
    files.OpenInput(Text(c.name), 1);
    EXPECT_EQ(FailureOf([&] { testing::ReadIntegerOf(files, 1); }), c.failure) << c.name;
    files.Close(1);
  }
}

}  // namespace
}  // namespace dictumix
