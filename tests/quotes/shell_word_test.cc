/*
 * Checks ShellWord from two sides: the exact text it gives for each name, and that a real sh turns
 * that text back into the name.
 */
#include "quotes/shell_word.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dictumix::quotes {
namespace {

// What sh makes of `word` as the one argument of printf.
std::string ThroughTheShell(const std::string& word) {
  // Nothing is quoted here, so only ShellWord's own quoting keeps sh from splitting or expanding
  // the word; %s copies it unchanged.
  const std::string command = "printf %s " + ShellWord(word);
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) pclose(pipe);
  return out;
}

TEST(ShellWordTest, EveryNameReachesTheCommandAsItIs) {
  struct Case {
    const char* name;
    std::string word;
    std::string shown;
  } const cases[] = {
      {"a plain name stays plain", "bbs/dictumix.cfg", "bbs/dictumix.cfg"},
      {"a blank is quoted", "my bbs.cfg", "'my bbs.cfg'"},
      {"a single quote is closed, escaped and reopened", "it's.cfg", "'it'\\''s.cfg'"},
      {"a leading dash is no option", "-x.cfg", "'-x.cfg'"},
      {"shell characters stay text", "$(touch x);*.cfg", "'$(touch x);*.cfg'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShellWord(c.word), c.shown);
    // For it's.cfg, sh joins 'it', \' and 's.cfg' back into one word.
    EXPECT_EQ(ThroughTheShell(c.word), c.word);
  }
}

}  // namespace
}  // namespace dictumix::quotes
