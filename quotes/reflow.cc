#include "quotes/reflow.h"

#include "quotes/fitted_quotation.h"
#include "quotes/line_filling.h"

namespace dictumix::quotes {

namespace {

// The number of lines that RefillLines makes of `lines`, counted without
// making them; 0 when a word is longer than a line.
std::size_t RefilledLineCount(std::span<const std::string> lines) {
  constexpr std::size_t width = kFilledWidth;
  const std::size_t firstWord = lines.front().find_first_not_of(' ');
  std::size_t length = firstWord == std::string::npos ? 0 : firstWord;  // the indent
  bool lineHasWord = false;
  std::size_t count = 0;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    while (at < line.size()) {
      if (line[at] == ' ') {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < line.size() && line[end] != ' ') ++end;
      const std::size_t word = end - at;
      at = end;
      if (word > width) return 0;
      if (lineHasWord && length + 1 + word > width) {
        ++count;
        length = 0;
        lineHasWord = false;
      }
      if (!lineHasWord && length + word > width) length = 0;  // the indent gives way
      length += (lineHasWord ? 1 : 0) + word;
      lineHasWord = true;
    }
  }
  return count + (lineHasWord ? 1 : 0);
}

}  // namespace

std::size_t ReflowQuotation(std::span<const std::string> lines, std::size_t most, std::vector<std::string>& out) {
  const std::size_t count = RefilledLineCount(lines);
  if (count == 0 || count > most) return count;
  RefillLines(lines, out);
  return count;
}

}  // namespace dictumix::quotes
