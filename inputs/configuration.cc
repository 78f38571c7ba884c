#include "inputs/configuration.h"

namespace dictumix {

void ReadConfiguration(RunState&) {}
void OpenRunFiles(RunState&) {}

}  // namespace dictumix
