#include "render/palette.h"

#include <string_view>

namespace dictumix {

namespace {

constexpr char kEscape = '\x1B';

}  // namespace

void FillPalette(RunState& state) {
  // In ascending order: 0-7 reset and colour k, 8-15 bright colour k, 16-23
  // background k, k being the ANSI colour number.
  for (std::size_t entry = 0; entry < state.Palette.size(); ++entry) {
    const char colour = static_cast<char>('0' + entry % 8);
    if (entry < 16) {
      const char intensity = entry < 8 ? '0' : '1';
      const char foreground[] = {kEscape, '[', intensity, ';', '3', colour, 'm'};
      state.Palette[entry].Assign(std::string_view(foreground, sizeof foreground));
    } else {
      const char background[] = {kEscape, '[', '4', colour, 'm'};
      state.Palette[entry].Assign(std::string_view(background, sizeof background));
    }
  }
}

}  // namespace dictumix
