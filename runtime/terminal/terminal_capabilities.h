#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_

#include "runtime/console/console.h"

namespace dictumix {

// What the standard streams are and what the terminal can do, decided once.
struct TerminalCapabilities {
  bool outputTerminal = false;
  bool inputTerminal = false;
  bool plain = false;           // TERM=dumb: plain lines only
  bool colour = true;           // NO_COLOR is unset or empty
  // The terminal's size brought into range, or 80 by 25.
  ConsoleSetup setup;
};

// Looks at both descriptors and at TERM and NO_COLOR.
TerminalCapabilities DetectCapabilities(int inputFd, int outputFd);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_CAPABILITIES_H_
