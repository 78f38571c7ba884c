/*
 * Turns the process arguments into numbered words: CommandTail joins them into one Text, which
 * SplitCommandLine cuts at blanks and tabs. Argument boundaries are lost in between, so an
 * argument containing a blank becomes two words.
 */
#include "driver/command_line.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix {

Text CommandTail(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  // The explicit length 2 keeps the NUL in the search set.
  std::size_t end = joined.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string::npos) joined.resize(end);
  std::size_t start = joined.find_first_not_of(' ');
  if (start == std::string::npos) return Text();
  const std::string_view tail = std::string_view(joined).substr(start);
  // Checked after the cut and the trim, so leading blanks don't count towards the limit.
  if (tail.size() > static_cast<std::size_t>(Text::kMaxLength)) {
    // Failure 5 where making the Text would raise it.
    throw RunTimeError::With(failure::kIllegalFunctionCall, kTextConstructLocation, [&] {
      return Diagnostic{.subject = "command line",
                        .what = "the arguments are " + std::to_string(tail.size()) +
                                " characters long; at most 32767 are taken"};
    });
  }
  return Text(tail);
}

void SplitCommandLine(std::int16_t& count, std::array<Text, 11>& words,
                      const std::int16_t& limit, const Text& tail) {
  count = 0;
  bool inWord = false;
  std::string_view bytes = tail.Bytes();
  for (char c : bytes) {
    if (c != ' ' && c != '\t') {
      if (!inWord) {
        // Tested only where a word begins, so the last word is kept whole: with limit 3, "a b c d"
        // returns at d with count 3. Entry 0 stays unused, leaving room for ten words.
        if (count == limit || count + 1 >= static_cast<int>(words.size())) return;
        ++count;
        inWord = true;
      }
      words[static_cast<std::size_t>(count)].Append(static_cast<unsigned char>(c));
    } else {
      inWord = false;
    }
  }
}

}  // namespace dictumix
