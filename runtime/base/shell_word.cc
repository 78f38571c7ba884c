/*
 * Adds the ./ prefix before choosing whether to quote, so the prefix ends up inside the quotes: -a
 * b becomes './-a b'.
 */
#include "runtime/base/shell_word.h"

#include <string_view>

namespace dictumix {

std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+%,:@";
  const std::string name = (!word.empty() && word.front() == '-') ? "./" + word : word;
  // An empty word is not plain: it becomes '', which still counts as a word.
  if (!name.empty() && name.find_first_not_of(kPlain) == std::string::npos) return name;
  std::string quoted = "'";
  for (const char c : name) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace dictumix
