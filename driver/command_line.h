#ifndef DICTUMIX_DRIVER_COMMAND_LINE_H_
#define DICTUMIX_DRIVER_COMMAND_LINE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/lines/text.h"

namespace dictumix {

// The command tail: the process's arguments (without the program's name)
// joined with single blanks, up to its first CR or NUL; failure 5 beyond the
// longest Text.
Text CommandTail(const std::vector<std::string>& arguments);

// Splits `tail` into words separated by blanks and tabs, without quoting or
// escapes. Leading blanks are passed over; the scan stops where word
// `limit` + 1 would begin. Sets `count` to the words stored in entries 1, 2,
// ... of `words`, which must be empty on entry. Letters keep their case.
void SplitCommandLine(std::int16_t& count, std::array<Text, 11>& words,
                      const std::int16_t& limit, const Text& tail);

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_COMMAND_LINE_H_
