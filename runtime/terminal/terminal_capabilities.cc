/*
 * Decides once what the two descriptors are and which console setup follows from them.
 * DetectCapabilities asks isatty first, because both the plain mode and the size query depend on
 * the output being a terminal. The environment then settles plain output and colour.
 */
#include "runtime/terminal/terminal_capabilities.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dictumix {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;

// The console's start on an output that is a terminal or not, before the
// cursor is known.
ConsoleSetup SizedSetup(int outputFd, bool outputTerminal, bool inputTerminal, bool plain) {
  ConsoleSetup setup;
  setup.OutputRedirected = !outputTerminal;
  setup.InputRedirected = !inputTerminal;
  setup.PlainOutput = plain;
  setup.Width = kDefaultWidth;
  setup.Height = kDefaultHeight;
  setup.CursorRow = 1;
  setup.CursorColumn = 1;
  winsize size{};
  // A terminal may report 0 columns or rows when its size is unknown; the default 80 by 25 then
  // stays as a pair.
  if (outputTerminal && ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    setup.Width = std::min<int>(size.ws_col, 255);
    // Height has a lower bound of 2, width only the 1 ensured above: 300 columns by 1 row becomes
    // 255 by 2.
    setup.Height = std::clamp<int>(size.ws_row, 2, 255);
  }
  return setup;
}

bool VariableIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::strcmp(set, value) == 0;
}

// NO_COLOR unset or empty.
bool ColoursWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || noColour[0] == '\0';
}

}  // namespace

TerminalCapabilities DetectCapabilities(int inputFd, int outputFd) {
  TerminalCapabilities found;
  found.outputTerminal = isatty(outputFd) == 1;
  found.inputTerminal = isatty(inputFd) == 1;
  // A redirected output is not plain even with TERM=dumb, so its bytes are not translated.
  found.plain = found.outputTerminal && VariableIs("TERM", "dumb");
  found.colour = ColoursWanted();
  found.setup = SizedSetup(outputFd, found.outputTerminal, found.inputTerminal, found.plain);
  return found;
}

}  // namespace dictumix
