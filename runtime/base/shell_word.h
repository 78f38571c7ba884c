#ifndef DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_
#define DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_

#include <string>

namespace dictumix {

// `word` as one word of a shell command line that a message gives a person
// to run: as it is when it holds only letters, digits and . _ - / + % , : @,
// else in single quotes. A word that begins with - is a name in the current
// directory, written ./word so that no command takes it for an option.
std::string ShellWord(const std::string& word);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SHELL_WORD_H_
