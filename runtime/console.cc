/*
 * Keeps the display and sink it is given, copies the setup's width and height into the state and
 * makes one cell per grid place: 80 by 25 gives 2000.
 */
#include "runtime/console.h"

namespace dictumix {

Console::Console(const ConsoleSetup& setup, Display* display, ByteSink* redirected)
    : display_(display), redirected_(redirected) {
  state_.Width = setup.width;
  state_.Height = setup.height;
  cells_.resize(static_cast<std::size_t>(setup.width * setup.height));
}
void Console::ConsoleWrite(const Text&) {}
void Console::ConsoleWriteLine(const Text&) {}
void Console::ClearScreen() {}
void Console::SetColour(int) {}
void Console::SetColour(int, int) {}
Cell Console::CellAt(int, int) const { return Cell{}; }
std::string Console::RowBytes(int) const { return {}; }

}  // namespace dictumix
