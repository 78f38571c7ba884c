/*
 * Splits text into words and packs them greedily into lines of a given byte width. FillWords holds
 * the packing rule and the other functions lead to it: RefillLines feeds it the words of several
 * lines, WrapLongParagraphs does so for each paragraph with an overlong line, and ReflowQuotation
 * runs it once to count and once to write. Words are views into the caller's strings, which must
 * stay unchanged until the filling is done.
 */
#include "quotes/line_filling.h"

#include "quotes/fitted_quotation.h"

namespace dictumix::quotes {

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

std::optional<std::size_t> FillWords(std::string_view indent, std::span<const std::string_view> words,
                                     std::size_t width, std::vector<std::string>* out) {
  std::string line;
  if (out != nullptr) line.assign(indent);
  std::size_t length = indent.size();
  bool lineHasWord = false;
  std::size_t count = 0;
  for (const std::string_view word : words) {
    if (word.size() > width) return std::nullopt;
    // The 1 is the blank before the word. With width 10, an indent of 2 and the words "alpha" and
    // "beta", length is 7 after the first; 7 + 1 + 4 is 12, so the line is closed and "beta"
    // starts the next, giving 2.
    if (lineHasWord && length + 1 + word.size() > width) {
      ++count;
      if (out != nullptr) out->push_back(std::move(line));
      // The line was moved from when lines are made, so clear() brings it back to a known empty
      // state; later lines get no indent.
      line.clear();
      length = 0;
      lineHasWord = false;
    }
    if (!lineHasWord && length + word.size() > width) {  // the indent gives way
      line.clear();
      length = 0;
    }
    if (out != nullptr) {
      if (lineHasWord) line.push_back(' ');
      line.append(word);
    }
    length += (lineHasWord ? 1 : 0) + word.size();
    lineHasWord = true;
  }
  if (!lineHasWord) return count;
  if (out != nullptr) out->push_back(std::move(line));
  return count + 1;
}

std::optional<std::size_t> RefillLines(std::span<const std::string> lines, std::vector<std::string>* out) {
  if (lines.empty()) return 0;
  std::vector<std::string_view> words;
  for (const std::string& line : lines) {
    for (const std::string_view word : WordsOf(line)) words.push_back(word);
  }
  const std::size_t indent = lines.front().find_first_not_of(' ');
  // A first line without words gives no indent. The lines must not be stored in `out`, whose
  // growth would leave these views dangling.
  return FillWords(std::string_view(lines.front()).substr(0, indent == std::string::npos ? 0 : indent), words,
                   kFilledWidth, out);
}

bool WrapLongParagraphs(std::span<const std::string> lines, std::vector<std::string>& out) {
  std::size_t begin = 0;
  while (begin < lines.size()) {
    if (lines[begin] == " ") {
      out.push_back(lines[begin++]);
      continue;
    }
    std::size_t end = begin;
    bool tooLong = false;
    while (end < lines.size() && lines[end] != " ") {
      tooLong = tooLong || lines[end].size() > static_cast<std::size_t>(kQuotationWidth);
      ++end;
    }
    const std::span<const std::string> paragraph = lines.subspan(begin, end - begin);
    if (!tooLong) {
      out.insert(out.end(), paragraph.begin(), paragraph.end());
    } else if (!RefillLines(paragraph, &out)) {
      return false;
    }
    begin = end;
  }
  return true;
}

std::size_t ReflowQuotation(std::span<const std::string> lines, std::size_t most, std::vector<std::string>& out) {
  // This pass also finds any overlong word, so the second pass cannot fail.
  const std::optional<std::size_t> count = RefillLines(lines, nullptr);
  if (!count || *count > most) return count.value_or(0);
  RefillLines(lines, &out);
  return *count;
}

bool ShortenAttribution(std::string_view attribution, std::string& out) {
  std::vector<std::string> pieces;
  if (!FillWords("", WordsOf(attribution), kAttributionWidth, &pieces)) return false;
  out = pieces.empty() ? std::string() : std::move(pieces.front());
  return true;
}

}  // namespace dictumix::quotes
