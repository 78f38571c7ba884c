#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_

namespace dictumix {

// Where the keys are read: `inputFd` when it is a terminal; else the output
// terminal, `outputFd` when readable or opened by name (`owned`: the caller
// closes it); -1 when there is none.
int TerminalInput(int inputFd, int outputFd, bool inputTerminal, bool outputTerminal, bool& owned);

// A terminal opened by name is taken only when it is the output's own;
// false when either cannot be looked at.
bool SameDevice(int a, int b);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_
