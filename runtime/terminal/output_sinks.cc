/*
 * Carries console bytes to a descriptor, either as they are, translated for a plain terminal, or
 * as screen drawing. Both sinks hold back a signal around the write and turn an incomplete one
 * into a stored failure. That failure then blocks every later Write of the same sink, so the first
 * one is what Failure reports.
 */
#include "runtime/terminal/output_sinks.h"

#include <sys/stat.h>

#include "runtime/base/cp437.h"
#include "runtime/errors/posix_error.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/console/screen_renderer.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"
#include "runtime/terminal/terminal_signals.h"

namespace dictumix {

namespace {

constexpr FailureLocation kDisplayWriteLocation{segment::kConsole, 0x0020};
constexpr FailureLocation kOutputWriteLocation{segment::kConsole, 0x0030};

}  // namespace

bool IsPipeOrSocket(int fd) {
  struct stat s {};
  return fstat(fd, &s) == 0 && (S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode));
}

DescriptorSink::DescriptorSink(int fd, bool translate) : fd_(fd), translate_(translate) {
  // One look at the descriptor tells both.
  struct stat status {};
  // If fstat fails, both flags stay false and a refused write is reported as a file's.
  if (fstat(fd, &status) == 0) {
    pipe_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    device_ = S_ISCHR(status.st_mode);
  }
}

void DescriptorSink::Write(std::string_view bytes) {
  if (failure_) return;
  std::string_view out = bytes;
  if (translate_) {
    glyphs_.clear();
    for (char ch : bytes) {
      const auto byte = static_cast<unsigned char>(ch);
      // These bytes act as controls; the others, even those below 32, are drawn as code page 437
      // glyphs.
      if (byte == 7 || byte == 9 || byte == 10 || byte == 13) {
        glyphs_ += ch;
      } else if (byte == 11 || byte == 12) {
        // A plain terminal can neither home nor clear: a new line instead.
        glyphs_ += "\r\n";
      } else {
        glyphs_ += Cp437Glyph(byte);
      }
    }
    // The view points into glyphs_, which stays unchanged until the next translated write.
    out = glyphs_;
  }
  const SignalHold hold = SignalHold::Pipe(pipe_);
  const WriteResult written = WriteWhole(fd_, out, kTerminalWrites);
  if (!written.complete) {
    failure_.emplace(SystemFailure(written.error, device_ ? FileAction::kWriteDevice : FileAction::kWriteFile,
                                   kOutputWriteLocation, &StandardOutput()));
  }
}

ScreenSink::ScreenSink(int fd, TerminalSignals& signals) : fd_(fd), signals_(signals) {}

void ScreenSink::Write(std::string_view bytes) {
  if (failure_) return;
  // Taken before Resumed is asked, so that a stop cannot fall between that look and the bytes that
  // depend on it.
  const SignalHold hold = SignalHold::Stop();
  signals_.MarkScreenChanged(true);
  WriteResult written;
  if (signals_.Resumed() && renderer_ != nullptr) {
    // Joined into one string so that the modes come back ahead of the drawing within the same held
    // write.
    const std::string resumed = renderer_->ResumeBytes() + std::string(bytes);
    written = WriteWhole(fd_, resumed, kTerminalWrites);
  } else {
    written = WriteWhole(fd_, bytes, kTerminalWrites);
  }
  if (!written.complete) {
    failure_.emplace(SystemFailure(written.error, FileAction::kWriteDevice, kDisplayWriteLocation, &StandardOutput()));
  }
}

}  // namespace dictumix
