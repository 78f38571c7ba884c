#ifndef DICTUMIX_RENDER_LINE_WRITER_H_
#define DICTUMIX_RENDER_LINE_WRITER_H_

#include "driver/run_state.h"
#include "runtime/lines/text.h"

namespace dictumix {

// Console colours of the box's frame (PC text-mode numbers): the borders
// and the lines drawn whole are bright cyan on blue.
inline constexpr int kFrameForeground = 11;  // bright cyan
inline constexpr int kFrameBackground = 1;   // blue

// Sends a whole 79-byte line in the console's current colours to the
// console, then the plain file, then the ANSI file in bright cyan on blue
// (after ESC "[2J" when `clear` is true).
void WriteWholeLine(RunState& state, const Text& line, bool clear);

// Sends a framed 79-byte line: the whole line to the plain file first, then
// column 1, columns 2-78 and column 79 to the console and the ANSI file, the
// inner part in console colour `colour` and palette entry `entry`, the
// borders in the frame colours. The console is left in the frame's
// foreground colour.
void WriteFramedLine(RunState& state, const Text& line, int colour, int entry);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_LINE_WRITER_H_
