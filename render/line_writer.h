#ifndef DICTUMIX_RENDER_LINE_WRITER_H_
#define DICTUMIX_RENDER_LINE_WRITER_H_

#include "driver/run_state.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The borders and the lines drawn whole, in PC text-mode colours.
inline constexpr int kFrameForeground = 11;  // bright cyan
inline constexpr int kFrameBackground = 1;   // blue

// To the console, the plain file, then the ANSI file in the frame colours
// (after ESC "[2J" when `clear`).
void WriteWholeLine(RunState& state, const Text& line, bool clear);

// The inner part in console colour `colour` and palette entry `entry`, the
// borders in the frame colours; the console is left in the frame's
// foreground.
void WriteFramedLine(RunState& state, const Text& line, int colour, int entry);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_LINE_WRITER_H_
