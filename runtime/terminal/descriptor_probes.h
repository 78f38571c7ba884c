#ifndef DICTUMIX_RUNTIME_TERMINAL_DESCRIPTOR_PROBES_H_
#define DICTUMIX_RUNTIME_TERMINAL_DESCRIPTOR_PROBES_H_

namespace dictumix {

// Looks at open descriptors for the terminal layer. None of them changes a
// descriptor or reads from it; a look that fails answers false (or -1).

// Whether `a` and `b` are the same file: the same device and inode, and for
// a device the same device number.
bool SameDevice(int a, int b);

// Whether the process is in the background of the terminal `fd` controls: it
// would be stopped by changing the terminal's modes or reading it. A
// terminal that is not the controlling one has no such rule: false.
bool InBackground(int fd);

// Whether `fd` is a pipe, a FIFO or a socket: a write to it without a reader
// raises SIGPIPE.
bool IsPipeOrSocket(int fd);

// The descriptor on which the terminal's keys are read: `inputFd` when the
// standard input is a terminal (`inputTerminal`); otherwise, when the
// standard output is one (`outputTerminal`), `outputFd` itself if it is open
// for reading too, or that terminal opened by its name, for reading without
// waiting (`owned` then set: the caller closes it); -1 when there is none.
int TerminalInput(int inputFd, int outputFd, bool inputTerminal, bool outputTerminal, bool& owned);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_DESCRIPTOR_PROBES_H_
