/*
 * Splits text into words and packs them greedily into lines of limited width; RefillLines joins
 * both steps to re-flow several lines as one paragraph.
 */
#include "quotes/line_filling.h"

#include "quotes/fitted_quotation.h"

namespace dictumix::quotes {

// The words are views into `text`, which must outlive them.
std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = text.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    const std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? end : text.find_first_not_of(' ', end);
  }
  return words;
}

bool FillWords(std::string_view indent, const std::vector<std::string_view>& words, std::size_t width,
               std::vector<std::string>& out) {
  std::string line(indent);
  bool lineHasWord = false;
  for (const std::string_view word : words) {
    // Lines completed before the long word stay in `out`, so a caller must not take its contents
    // as whole after false.
    if (word.size() > width) return false;
    // The 1 is the blank between words: at width 10, "abcd" and "efghi" just fit.
    if (lineHasWord && line.size() + 1 + word.size() > width) {
      out.push_back(std::move(line));
      line.clear();
      lineHasWord = false;
    }
    if (!lineHasWord && line.size() + word.size() > width) line.clear();  // the indent gives way
    if (lineHasWord) line.push_back(' ');
    line.append(word);
    lineHasWord = true;
  }
  if (lineHasWord) out.push_back(std::move(line));
  return true;
}

bool RefillLines(std::span<const std::string> lines, std::vector<std::string>& out) {
  if (lines.empty()) return true;
  std::vector<std::string_view> words;
  for (const std::string& line : lines) {
    for (const std::string_view word : WordsOf(line)) words.push_back(word);
  }
  const std::size_t indent = lines.front().find_first_not_of(' ');
  // A blank first line gives no indent.
  return FillWords(std::string_view(lines.front()).substr(0, indent == std::string::npos ? 0 : indent), words,
                   kFilledWidth, out);
}

}  // namespace dictumix::quotes
