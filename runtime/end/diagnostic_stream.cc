#include "runtime/end/diagnostic_stream.h"

#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

void DiagnosticStream::Write(std::string_view bytes) {
  const SignalHold hold = SignalHold::Pipe(true);
  WriteWhole(fd_, bytes, kTerminalWrites);
}

}  // namespace dictumix
