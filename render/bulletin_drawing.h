#ifndef DICTUMIX_RENDER_BULLETIN_DRAWING_H_
#define DICTUMIX_RENDER_BULLETIN_DRAWING_H_

#include "driver/run_state.h"

namespace dictumix {

// Draws the bulletin top to bottom, composing each line just before it is
// written, so a failure while composing one leaves every line above it.
void DrawBulletin(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_BULLETIN_DRAWING_H_
