#include "render/palette.h"

#include <string>

namespace dictumix {

namespace {

constexpr char kEscape = '\x1B';

// ESC "[" `parameters` "m".
Text SelectGraphicRendition(const std::string& parameters) {
  std::string bytes;
  bytes.reserve(parameters.size() + 3);
  bytes += kEscape;
  bytes += '[';
  bytes += parameters;
  bytes += 'm';
  return Text(bytes);
}

}  // namespace

void FillPalette(RunState& state) {
  for (int k = 0; k < 8; ++k) {
    const char digit = static_cast<char>('0' + k);
    const auto index = static_cast<std::size_t>(k);
    state.Palette[index] = SelectGraphicRendition(std::string("0;3") + digit);
    state.Palette[index + 8] = SelectGraphicRendition(std::string("1;3") + digit);
    state.Palette[index + 16] = SelectGraphicRendition(std::string("4") + digit);
  }
}

}  // namespace dictumix
