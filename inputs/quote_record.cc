#include "inputs/quote_record.h"

#include <string_view>

#include "runtime/base/shell_word.h"

namespace dictumix {

Text ExtractField(const Text& record, const Text& delimiter, int n) {
  if (n < 1 || delimiter.Empty()) return Text();
  const std::string_view bytes = record.Bytes();
  const std::string_view mark = delimiter.Bytes();
  // One walk from the start: skip n - 1 delimiters (a longer delimiter counts
  // only where it stands whole, and matches do not overlap).
  // A one-byte delimiter, the usual one, is searched for as a byte.
  const auto find = [&](std::size_t from) { return mark.size() == 1 ? bytes.find(mark[0], from) : bytes.find(mark, from); };
  std::size_t start = 0;
  for (int skipped = 1; skipped < n; ++skipped) {
    const std::size_t found = find(start);
    if (found == std::string_view::npos) return Text();
    start = found + mark.size();
  }
  if (start >= bytes.size()) return Text();
  const std::size_t end = find(start);
  return Text(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

bool LooksLikeFortuneText(std::string_view record) {
  return record.starts_with("%\n") || record.find("\n%\n") != std::string_view::npos || record.ends_with("\n%");
}

std::string FortuneFileAdvice(const std::string& quoteName) {
  const std::string source = ShellWord(quoteName + ".fortune");
  return "the file looks like a fortune file (LF line ends, a line holding only % between quotations), which is "
         "no quote file: make the quote file from it with dictumix-quotes import: mv " + ShellWord(quoteName) + " " +
         source + " && dictumix-quotes import -o " + ShellWord(quoteName) + " " + source;
}

}  // namespace dictumix
