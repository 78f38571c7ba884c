#include "inputs/rotation_counter.h"

namespace dictumix {

void SelectQuotation(RunState&) {}

}  // namespace dictumix
