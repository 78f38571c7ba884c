#ifndef DICTUMIX_RUNTIME_CONSOLE_BYTE_SINK_H_
#define DICTUMIX_RUNTIME_CONSOLE_BYTE_SINK_H_

#include <string_view>

namespace dictumix {

// Where bytes go one piece at a time: the console's output when it is not
// drawn on a terminal, the terminal's own, the standard error.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // One piece (a console operation, a diagnostic line); may raise
  // RunTimeError when the output refuses it.
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_BYTE_SINK_H_
