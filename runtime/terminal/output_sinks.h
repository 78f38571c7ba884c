#ifndef DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_
#define DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_

#include <optional>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

class ScreenRenderer;
class TerminalSignals;

// A pipe, FIFO or socket: its writer holds SIGPIPE back.
bool IsPipeOrSocket(int fd);

// Writes the console's bytes to a file, a pipe or a plain terminal. A
// refused write is kept as the console's failure (61, 75, 57), not raised,
// and nothing more is written: the run completes its files and then ends
// with it. Never a SIGPIPE.
class DescriptorSink : public ByteSink {
 public:
  // `translate` (a plain terminal): code page 437 as UTF-8 glyphs, VT and
  // FF, which a plain terminal cannot do, as a new line.
  DescriptorSink(int fd, bool translate);

  // Nothing once a write failed.
  void Write(std::string_view bytes) override;
  // Null while none has failed.
  const RunTimeError* Failure() const { return failure_ ? &*failure_ : nullptr; }

 private:
  int fd_;
  std::optional<RunTimeError> failure_;
  bool translate_;
  bool pipe_ = false;
  bool device_ = false; // its failure is a device's
  std::string glyphs_;  // the translated bytes of one write
};

// Writes the renderer's bytes to the terminal, a refused write kept as in
// DescriptorSink. A stop waits for one operation's bytes, so it never
// splits a sequence; after it the terminal first gets the drawing's modes.
class ScreenSink : public ByteSink {
 public:
  // `signals` tells the stops and continues.
  ScreenSink(int fd, TerminalSignals& signals);

  // For its resumption bytes.
  void Serve(const ScreenRenderer& renderer) { renderer_ = &renderer; }

  // After the resumption bytes when the process went on after a stop;
  // nothing once a write failed.
  void Write(std::string_view bytes) override;
  // Null while none has failed.
  const RunTimeError* Failure() const { return failure_ ? &*failure_ : nullptr; }

 private:
  int fd_;
  std::optional<RunTimeError> failure_;
  TerminalSignals& signals_;
  const ScreenRenderer* renderer_ = nullptr;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_
