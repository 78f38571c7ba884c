#ifndef DICTUMIX_RENDER_BULLETIN_DRAWING_H_
#define DICTUMIX_RENDER_BULLETIN_DRAWING_H_

#include "driver/run_state.h"

namespace dictumix {

// Draws the bulletin, in this order: clears the console, writes the
// pre-frame line to both files, then, in the frame colours, the top border
// (the ANSI file's clearing before it), the title, the header, the
// separator, the subtitle, each non-empty quotation field of 1 to 6, the
// attribution and the bottom border, composing each line just before it is
// written; last the post-frame line to both files. A failure while
// composing a line leaves every line above it written.
void DrawBulletin(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_BULLETIN_DRAWING_H_
