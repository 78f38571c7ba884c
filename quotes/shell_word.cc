/*
 * Tests every byte for whether the word can stand bare, and otherwise rebuilds it between single
 * quotes.
 */
#include "quotes/shell_word.h"

namespace dictumix::quotes {

std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (const char c : word) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-' || c == '/' || c == '+');
  }
  if (plain && word.front() != '-') return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace dictumix::quotes
