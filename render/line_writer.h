#ifndef DICTUMIX_RENDER_LINE_WRITER_H_
#define DICTUMIX_RENDER_LINE_WRITER_H_

#include "driver/run_state.h"
#include "runtime/text.h"

namespace dictumix {

// Sends a whole 79-byte line in the frame colours to the console, then the
// plain file, then the ANSI file (after ESC "[2J" when `clear` is true).
void WriteWholeLine(RunState& state, const Text& line, bool clear);

// Sends a framed 79-byte line: the whole line to the plain file first, then
// column 1, columns 2-78 and column 79 to the console and the ANSI file, the
// inner part in console colour `colour` and palette entry `entry`.
void WriteFramedLine(RunState& state, const Text& line, int colour, int entry);

// Clears the console, writes the pre-frame line to both files, composes and
// writes every line of the box in order, and writes the post-frame line.
void DrawBulletin(RunState& state);

// The regular end of a complete run: colours 7 on 0, the display files
// replaced whole with the bulletin, every file closed, the program's end.
// Returns the exit status.
int FinishRun(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_LINE_WRITER_H_
