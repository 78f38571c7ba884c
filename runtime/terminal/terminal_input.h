#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_

namespace dictumix {

// The descriptor on which the terminal's keys are read: `inputFd` when the
// standard input is a terminal (`inputTerminal`); otherwise, when the
// standard output is one (`outputTerminal`), `outputFd` itself if it is open
// for reading too, or that terminal opened by its name, for reading without
// waiting (`owned` then set: the caller closes it); -1 when there is none.
int TerminalInput(int inputFd, int outputFd, bool inputTerminal, bool outputTerminal, bool& owned);

// Whether `a` and `b` are the same file: the same device and inode, and for
// a device the same device number; false when either cannot be looked at.
// A terminal opened by name is taken only when it is the output's own.
bool SameDevice(int a, int b);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_INPUT_H_
