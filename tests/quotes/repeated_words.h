#ifndef DICTUMIX_TESTS_QUOTES_REPEATED_WORDS_H_
#define DICTUMIX_TESTS_QUOTES_REPEATED_WORDS_H_

#include <string>

namespace dictumix::quotes::testing {

// `word` `times` over, one blank between: text of a known width for the
// tests of filling lines.
inline std::string RepeatedWords(const std::string& word, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
  return out;
}

// Ten words of seven letters and a blank: 79 characters, a line too long
// for the frame.
inline const std::string kLongLine = RepeatedWords("abcdefg", 10);

}  // namespace dictumix::quotes::testing

#endif  // DICTUMIX_TESTS_QUOTES_REPEATED_WORDS_H_
