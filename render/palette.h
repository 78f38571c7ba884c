#ifndef DICTUMIX_RENDER_PALETTE_H_
#define DICTUMIX_RENDER_PALETTE_H_

#include "driver/run_state.h"

namespace dictumix {

inline constexpr int kPaletteBrightGreen = 10;   // subtitle text
inline constexpr int kPaletteBrightYellow = 11;  // title and quotation text
inline constexpr int kPaletteBrightCyan = 14;    // the frame
inline constexpr int kPaletteBrightWhite = 15;   // attribution text
inline constexpr int kPaletteBlueBackground = 20;  // every segment of the box

// 0-7 ESC "[0;3k m", 8-15 ESC "[1;3k m", 16-23 ESC "[4k m". Cannot fail.
void FillPalette(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_PALETTE_H_
