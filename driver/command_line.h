#ifndef DICTUMIX_DRIVER_COMMAND_LINE_H_
#define DICTUMIX_DRIVER_COMMAND_LINE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/lines/text.h"

namespace dictumix {

// The arguments joined with single blanks, up to the first CR or NUL;
// failure 5 beyond the longest Text.
Text CommandTail(const std::vector<std::string>& arguments);

// Words separated by blanks and tabs, without quoting, into entries 1 to
// `limit` of `words` (empty on entry); `count` the words stored.
void SplitCommandLine(std::int16_t& count, std::array<Text, 11>& words,
                      const std::int16_t& limit, const Text& tail);

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_COMMAND_LINE_H_
