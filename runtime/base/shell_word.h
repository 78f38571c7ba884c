#ifndef DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_
#define DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_

#include <string>

namespace dictumix {

// `word` as one word of a shell command line, for the commands the
// diagnostics give to mend a file: as it is when it holds only letters,
// digits and / . _ - + , : @ % (and does not begin with -), else in single
// quotes.
std::string ShellWord(const std::string& word);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_
