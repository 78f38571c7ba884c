/*
 * Drives a pseudo-terminal from the test's side: bytes the program writes collect in unread_, and
 * the reading functions hand them out through TakeWhen, which asks Fill for more until its
 * condition, the deadline or the end of output. The master side has one reader at a time: Answer's
 * thread while answering_ is true, Fill itself otherwise. mutex_ guards that handover and the
 * buffer, and arrived_ wakes a Fill that waits on the thread. Spawn needs both sides still open,
 * since it copies slave_ and asks master_ for the name.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/test_files.h"

extern char** environ;

namespace dictumix::testing {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// Rounds down and never goes below 0, because poll takes a negative timeout as a wait without end;
// 0.4 ms left gives 0.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  const char* name = ptsname(master_);
  if (name == nullptr) throw std::runtime_error("no pseudo-terminal name");
  // Close-on-exec matters here: a stray copy of the slave side in a spawned program would hold off
  // the end of the output.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave side");
  termios modes{};
  tcgetattr(slave_, &modes);
  modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
  tcsetattr(slave_, TCSANOW, &modes);
  SetSize(columns, rows);
  // Non-blocking, so that the drain loop in StopAnswering ends on an empty pipe instead of
  // hanging.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the answerer's pipe");
}

PseudoTerminal::~PseudoTerminal() {
  // The thread uses master_ and wake_, so it must be joined before either is closed.
  StopAnswering();
  CloseSlave();
  CloseMaster();
  for (int fd : wake_) close(fd);
}

void PseudoTerminal::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

void PseudoTerminal::CloseMaster() {
  StopAnswering();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PseudoTerminal::SetSize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PseudoTerminal::AnswerCursorQuery(int row, int column, double delay) {
  // Assigning to a std::thread that is still joinable terminates the process, so an earlier
  // answerer is joined first, even one that has finished.
  StopAnswering();
  const std::string answer = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the thread starts, so that a Fill called right after this already leaves the
    // master side to it.
    answering_ = true;
  }
  answerer_ = std::thread([this, answer, delay] { Answer(answer, delay); });
}

void PseudoTerminal::Answer(std::string answer, double delay) {
  std::string seen;
  for (;;) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(p, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake byte wins over waiting output, which then stays in the terminal for Fill to read.
    if (ready < 0 || p[1].revents != 0) break;
    char bytes[4096];
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;  // EIO: no slave descriptor is left open, so no query can come
      break;
    }
    // Kept across reads, so that a query split between two of them is still found; unread_ cannot
    // serve, as a reader may already have taken the first half.
    seen.append(bytes, static_cast<std::size_t>(n));
    const bool asked = seen.find(kCursorQuery) != std::string::npos;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      unread_.append(bytes, static_cast<std::size_t>(n));
    }
    arrived_.notify_all();
    if (asked) {
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(delay * 1e6)));
      if (write(master_, answer.data(), answer.size()) < 0) break;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the lock, so that a Fill waiting on arrived_ sees it; from here on Fill reads
    // the master side itself.
    answering_ = false;
  }
  arrived_.notify_all();
}

void PseudoTerminal::StopAnswering() {
  if (!answerer_.joinable()) return;
  const char byte = 's';
  if (write(wake_[1], &byte, 1) != 1) throw std::runtime_error("cannot stop the answering thread");
  answerer_.join();
  // The byte is read only here: a thread that ended by itself left it.
  char drained[16];
  while (read(wake_[0], drained, sizeof drained) > 0) {
  }
}

bool PseudoTerminal::Fill(double wait) {
  if (ended_ || master_ < 0) return false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (answering_) {
      const std::size_t before = unread_.size();
      arrived_.wait_for(lock, std::chrono::microseconds(static_cast<long long>(wait * 1e6)),
                        [&] { return unread_.size() != before || !answering_; });
      // False only when the output has ended and this wait brought nothing new.
      return !ended_ || unread_.size() != before;
    }
  }
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(wait * 1000));
  // A timeout is not the end: TakeWhen checks the deadline itself on its next turn.
  if (ready <= 0) return true;
  char bytes[4096];
  const ssize_t n = read(master_, bytes, sizeof bytes);
  if (n > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    unread_.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  ended_ = true;  // EIO: no slave descriptor is left open
  return false;
}

std::string PseudoTerminal::TakeWhen(const std::function<std::size_t(const std::string&)>& wanted, double seconds,
                                     std::size_t most) {
  const Clock::time_point deadline = After(seconds);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::size_t length = wanted(unread_);
      // The condition is tried before any wait, so bytes left from an earlier read can satisfy it
      // at once, even with `seconds` 0.
      if (length != std::string::npos || Clock::now() >= deadline) {
        // At the deadline length may be npos, and min then leaves `most`: Read(10) with 4 bytes
        // unread takes substr(0, 10), which is those 4, and erases 4.
        std::string taken = unread_.substr(0, std::min(length, most));
        unread_.erase(0, taken.size());
        return taken;
      }
    }
    if (!Fill(MillisecondsUntil(deadline) / 1000.0)) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The output has ended, so what is left is taken, up to `most`, even if the condition does
      // not hold.
      std::string taken = unread_.substr(0, std::min(wanted(unread_), most));
      unread_.erase(0, taken.size());
      return taken;
    }
  }
}

std::string PseudoTerminal::Read(std::size_t length, double seconds) {
  return TakeWhen([length](const std::string& unread) { return unread.size() >= length ? length : std::string::npos; },
                  seconds, length);
}

std::string PseudoTerminal::ReadUntil(std::string_view text, double seconds) {
  return TakeWhen(
      [text](const std::string& unread) {
        const std::size_t at = unread.find(text);
        return at == std::string::npos ? at : at + text.size();
      },
      seconds, std::string::npos);
}

std::string PseudoTerminal::ReadFor(double seconds) {
  return TakeWhen([](const std::string&) { return std::string::npos; }, seconds, std::string::npos);
}

std::string PseudoTerminal::ReadToEnd(double seconds, std::size_t limit) {
  return TakeWhen(
      [limit](const std::string& unread) { return unread.size() > limit ? unread.size() : std::string::npos; },
      seconds, std::string::npos);
}

void PseudoTerminal::Type(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) < 0) throw std::runtime_error("cannot type");
}

std::string PseudoTerminal::PendingInput() {
  termios modes = Modes();
  // Out of canonical mode a half-typed line can be read too, and VMIN 0 with VTIME 0 makes read
  // return 0 at once when nothing is left, which ends the loop.
  modes.c_lflag &= static_cast<tcflag_t>(~ICANON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &modes);
  std::string pending;
  char bytes[256];
  ssize_t n;
  while ((n = read(slave_, bytes, sizeof bytes)) > 0) pending.append(bytes, static_cast<std::size_t>(n));
  return pending;
}

termios PseudoTerminal::Modes() const {
  termios modes{};
  // The master side reports the modes of the terminal it drives.
  tcgetattr(master_, &modes);
  return modes;
}

bool PseudoTerminal::Cooked() const {
  const termios modes = Modes();
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ISIG) != 0;
}

bool PseudoTerminal::WaitForKeyWait(double seconds) {
  const Clock::time_point deadline = After(seconds);
  while (Clock::now() < deadline) {
    // Both bits must be clear: a raw mode that keeps ISIG does not count here, though
    // WaitForRawMode accepts it.
    if ((Modes().c_lflag & (ICANON | ISIG)) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool PseudoTerminal::WaitForRawMode(double seconds) {
  const Clock::time_point deadline = After(seconds);
  while (Clock::now() < deadline) {
    if ((Modes().c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

pid_t PseudoTerminal::Spawn(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, Streams streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so the program keeps 0 to 2; the actions run in
  // order, so the opens below replace these copies.
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, slave_, fd);
  if (streams.inputFromNull) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const char* name = ptsname(master_);
  const std::string slaveName = name != nullptr ? name : "";
  // A copy of slave_ would share its read-write mode, so write-only needs a fresh open by name.
  if (streams.outputWriteOnly) {
    posix_spawn_file_actions_addopen(&actions, 1, slaveName.c_str(), O_WRONLY | O_NOCTTY, 0);
  }
  posix_spawnattr_t attributes;
  InitDefaultSignals(attributes, POSIX_SPAWN_SETSID);

  std::vector<std::string> argStrings{DICTUMIX_BINARY};
  if (streams.unprivileged) {
    argStrings = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", DICTUMIX_BINARY};
  }
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into argStrings, which must not grow or change from here until posix_spawn
  // returns; envp depends on envStrings in the same way.
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // Left out so that the program sees either variable only when `environment` gives it.
    if (entry.rfind("TERM=", 0) == 0 || entry.rfind("NO_COLOR=", 0) == 0) continue;
    envStrings.emplace_back(entry);
  }
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " DICTUMIX_BINARY);
  Remember(pid, argStrings);
  return pid;
}

std::string Cup(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

int WaitForProcess(pid_t pid, double seconds) { return WaitForCommand(pid, seconds); }

}  // namespace dictumix::testing
