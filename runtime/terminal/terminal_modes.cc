#include "runtime/terminal/terminal_modes.h"

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace dictumix {

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  haveStart_ = isatty(fd) == 1 && tcgetattr(fd, &start_) == 0;
}

TerminalModes::~TerminalModes() { LeaveRawMode(); }

bool TerminalModes::EnterRawMode(RawMode mode) {
  if (!haveStart_) return false;
  termios raw = start_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  raw.c_cc[VMIN] = mode == RawMode::kKey ? 1 : 0;
  raw.c_cc[VTIME] = 0;
  if (mode == RawMode::kKey) {
    raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~IXON);
  }
  current_ = raw;
  raw_ = 1;
  // The key wait's mode discards the keys typed before it in the same step,
  // so that a key typed once the mode shows is the key waited for.
  if (tcsetattr(fd_, mode == RawMode::kKey ? TCSAFLUSH : TCSANOW, &raw) != 0) {
    LeaveRawMode();
    return false;
  }
  return true;
}

void TerminalModes::LeaveRawMode() noexcept {
  if (raw_ == 0) return;
  tcsetattr(fd_, TCSANOW, &start_);
  raw_ = 0;
}

void TerminalModes::SuspendForStop() noexcept {
  if (raw_ != 0) tcsetattr(fd_, TCSANOW, &start_);
}

void TerminalModes::ResumeAfterStop() noexcept {
  if (raw_ != 0) tcsetattr(fd_, TCSANOW, &current_);
}

bool TerminalModes::CanHandBack() const {
  if (!haveStart_) return false;
  // The system checks the permission before it reads the byte: with no byte
  // to read, a call that may hand back fails on the address alone and puts
  // nothing into the input. Made directly, so that no wrapper reads the
  // missing byte first.
  errno = 0;
  const long result = syscall(SYS_ioctl, fd_, TIOCSTI, static_cast<char*>(nullptr));
  return result == -1 && errno == EFAULT;
}

void TerminalModes::HandBack(std::string_view bytes) {
  if (!haveStart_ || bytes.empty() || raw_ != 0) return;
  termios quiet = start_;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  current_ = quiet;
  raw_ = 1;
  if (tcsetattr(fd_, TCSANOW, &quiet) == 0) {
    for (char byte : bytes) {
      if (ioctl(fd_, TIOCSTI, &byte) != 0) break;
    }
  }
  LeaveRawMode();
}

bool InBackground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group != -1 && group != getpgrp();
}

}  // namespace dictumix
