#include "render/palette.h"

#include <string_view>

namespace dictumix {

namespace {

constexpr char kEscape = '\x1B';

// The bytes as a Text; every entry is short enough to need no allocation.
Text Entry(const char* bytes, std::size_t length) { return Text(std::string_view(bytes, length)); }

}  // namespace

void FillPalette(RunState& state) {
  for (int k = 0; k < 8; ++k) {
    const char digit = static_cast<char>('0' + k);
    const auto index = static_cast<std::size_t>(k);
    const char normal[] = {kEscape, '[', '0', ';', '3', digit, 'm'};
    const char bright[] = {kEscape, '[', '1', ';', '3', digit, 'm'};
    const char background[] = {kEscape, '[', '4', digit, 'm'};
    state.Palette[index] = Entry(normal, sizeof normal);
    state.Palette[index + 8] = Entry(bright, sizeof bright);
    state.Palette[index + 16] = Entry(background, sizeof background);
  }
}

}  // namespace dictumix
