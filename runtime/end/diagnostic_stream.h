#ifndef DICTUMIX_RUNTIME_END_DIAGNOSTIC_STREAM_H_
#define DICTUMIX_RUNTIME_END_DIAGNOSTIC_STREAM_H_

#include <string_view>

#include "runtime/console/byte_sink.h"

namespace dictumix {

// The standard error as the ends write the diagnostics: every line whole,
// at once; a refused write is given up silently (there is nowhere left to
// tell it), and a reader that went away never ends the process by SIGPIPE.
class DiagnosticStream : public ByteSink {
 public:
  explicit DiagnosticStream(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_END_DIAGNOSTIC_STREAM_H_
