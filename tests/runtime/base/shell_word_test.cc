/*
 * Checks the quoting of a word twice: against the exact text expected, and by letting a real shell
 * read it and hand it back. The second check shows that the quoting means to sh what the first
 * takes it to mean.
 */
#include "runtime/base/shell_word.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dictumix {
namespace {

// What sh makes of `word` as the one argument of printf.
std::string ThroughTheShell(const std::string& word) {
  // The word is an argument of its own, not the format, so a % in it is printed as it is; without
  // a newline in the format, the output is the word alone.
  const std::string command = "printf %s " + ShellWord(word);
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) pclose(pipe);
  return out;
}

// Names in the commands a message gives reach the command as the same file.
TEST(ShellWordTest, EveryNameReachesTheCommandAsItIs) {
  struct Case {
    const char* name;
    std::string word;
    std::string shown;
    // Differs from the name only after a leading dash: quotes would not stop a command from
    // reading an option, but ./ does, and it still names the same file.
    std::string reaches;
  } const cases[] = {
      {"a plain name stays plain", "bbs/dictumix.cfg", "bbs/dictumix.cfg", "bbs/dictumix.cfg"},
      {"an absolute name stays plain", "/srv/bbs/quote1.num", "/srv/bbs/quote1.num", "/srv/bbs/quote1.num"},
      {"punctuation the shell leaves alone", "x@host:1,2+%", "x@host:1,2+%", "x@host:1,2+%"},
      {"a blank is quoted", "my bbs.cfg", "'my bbs.cfg'", "my bbs.cfg"},
      {"a single quote is closed, escaped and reopened", "it's.cfg", "'it'\\''s.cfg'", "it's.cfg"},
      {"a leading dash is no option", "-x.cfg", "./-x.cfg", "./-x.cfg"},
      {"a leading dash and a blank", "-x y", "'./-x y'", "./-x y"},
      {"shell characters stay text", "$(touch x);*.cfg", "'$(touch x);*.cfg'", "$(touch x);*.cfg"},
      {"a variable is not expanded", "$HOME", "'$HOME'", "$HOME"},
      {"the empty word is still a word", "", "''", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShellWord(c.word), c.shown);
    EXPECT_EQ(ThroughTheShell(c.word), c.reaches);
  }
}

}  // namespace
}  // namespace dictumix
