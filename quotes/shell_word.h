#ifndef DICTUMIX_QUOTES_SHELL_WORD_H_
#define DICTUMIX_QUOTES_SHELL_WORD_H_

#include <string>

namespace dictumix::quotes {

// `word` as one word of a shell command line: as it is when it holds only
// letters, digits and . _ - / + (and does not start with -), else in single
// quotes, so that a command given for a user to run reaches its file
// whatever the name holds.
std::string ShellWord(const std::string& word);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_SHELL_WORD_H_
