#ifndef DICTUMIX_TESTS_RENDER_PREPARED_BULLETIN_H_
#define DICTUMIX_TESTS_RENDER_PREPARED_BULLETIN_H_

// A run state prepared as the inputs leave it for the drawing, and the box
// lines such a run is expected to write, for the tests of the render stages.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "driver/run_state.h"

namespace dictumix::render_test {

// The display files a prepared run writes, in its scratch directory.
inline constexpr char kAnsiName[] = "bulletin.ans";
inline constexpr char kPlainName[] = "bulletin.txt";

// What the inputs leave for the bulletin.
struct BulletinInput {
  std::string pre = "Quotation of the day";
  std::string post = "Have a good day.";
  std::string header1 = "Sysop news";
  std::string header2 = "Line two";
  std::string subtitle = "Words to think about";
  std::string record = "Be kind.\xFE" "Always.\xFE\xFE\xFE\xFE\xFE- Anonymous";
};

// How a prepared run opens its display files.
enum class DisplayFiles {
  kWritten,   // written as they are given the bytes (OpenOutput)
  kGathered,  // gathered and replaced whole at the end, as a run opens them
};

// Sets the run state as the inputs and the driver leave it just before
// DrawBulletin, with both display files open for writing.
void PrepareRun(RunState& state, const BulletinInput& input, DisplayFiles files = DisplayFiles::kWritten);

// The box lines, as 79-byte lines, in box order.
struct ExpectedBox {
  std::string header;
  std::string subtitle;
  std::vector<std::string> quotations;
  std::string attribution;
};

// The 79-byte lines of the box, top to bottom, with their ANSI colour
// (empty for the lines written whole).
std::vector<std::pair<std::string, std::string>> BoxLines(const ExpectedBox& box);

// The plain file's box lines, the first `count` of them.
std::string PlainBox(const ExpectedBox& box, std::size_t count = 99);

// The ANSI file's box lines, the first `count` of them.
std::string AnsiBox(const ExpectedBox& box, std::size_t count = 99);

// The box of BulletinInput{} as it is.
ExpectedBox DefaultBox();

// `n` letters a to z, over again from a after z.
std::string Letters(std::size_t n);

}  // namespace dictumix::render_test

#endif  // DICTUMIX_TESTS_RENDER_PREPARED_BULLETIN_H_
