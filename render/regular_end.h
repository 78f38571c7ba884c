#ifndef DICTUMIX_RENDER_REGULAR_END_H_
#define DICTUMIX_RENDER_REGULAR_END_H_

#include "driver/run_state.h"

namespace dictumix {

// The regular end of a complete run: the display files replaced whole (the
// one moment they change), every file closed, then the program's end; the
// exit status. A failed replacement or close is raised. A console whose
// output failed gets here too: the files are completed, and the program's
// end then ends with the console's failure.
int FinishRun(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_REGULAR_END_H_
