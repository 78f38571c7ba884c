#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_

#include "runtime/console/console.h"

namespace dictumix {

// What the standard streams are and what the output's terminal can do, as
// the terminal layer decides it once at its start.
struct TerminalCapabilities {
  bool outputTerminal = false;  // the standard output is a terminal
  bool inputTerminal = false;   // the standard input is a terminal
  bool plain = false;           // the output is a terminal with TERM=dumb: plain lines only
  bool colour = true;           // NO_COLOR is unset or empty
  // The console's start: the size the output's terminal reports, brought
  // into the console's ranges (up to 255 columns, 2 to 255 rows), or 80 by
  // 25; the redirected flags; the cursor on row 1, column 1.
  ConsoleSetup setup;
};

// Looks at `inputFd` and `outputFd` and at TERM and NO_COLOR.
TerminalCapabilities DetectCapabilities(int inputFd, int outputFd);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_
