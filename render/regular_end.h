#ifndef DICTUMIX_RENDER_REGULAR_END_H_
#define DICTUMIX_RENDER_REGULAR_END_H_

#include "driver/run_state.h"

namespace dictumix {

// The regular end of a complete run: the console colours 7 on 0, the
// display files replaced whole with the bulletin (the one moment they
// change), every file closed, then the program's end (its end hooks and
// the warnings). Returns the exit status. A failure replacing or closing a
// file is raised, for the failure end. A console whose output failed while
// the bulletin was drawn gets here too, having written nothing since: the
// files are completed as on any complete run, and the program's end then
// ends the run with the console's failure.
int FinishRun(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_REGULAR_END_H_
