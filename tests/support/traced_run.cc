/*
 * Runs a command under ptrace and asks a callback, at each system call the process enters after
 * its exec, whether the call goes ahead, is refused with an error or ends the process. RunTraced
 * forks a child that stops itself, then moves it from stop to stop, telling exec, signal, call
 * entry and call exit apart. That loop blocks in waitpid, so a Watchdog thread keeps the time
 * limit. Output goes to memory files, which need no reader during the run. StringAt and
 * DescriptorTarget look into a process by its id, which the callback gets in its CallEntry.
 */
#include "tests/support/traced_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dictumix::testing {

namespace {

// The whole content of the memory file `fd`.
std::string ReadMemoryFile(int fd) {
  std::string bytes;
  char buffer[4096];
  for (off_t at = 0;;) {
    // Reading by position starts at 0 even though the child's writes have moved the shared offset.
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

// The environment of this process with `own` entries replacing those of
// the same name.
std::vector<std::string> Environment(const std::vector<std::string>& own) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& mine : own) {
      const std::size_t equals = mine.find('=');
      // Taking in the equals sign keeps "PATH=/x" from replacing "PATHS=y".
      if (equals != std::string::npos && entry.compare(0, equals + 1, mine, 0, equals + 1) == 0) replaced = true;
    }
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), own.begin(), own.end());
  return entries;
}

// Kills the process `pid` once `seconds` have passed, unless it is told
// first that the process has ended. Kills through a process descriptor, so
// that a process id used again is never hit.
class Watchdog {
 public:
  // The process must not have been reaped yet, or the descriptor could not be tied to it. handle_
  // is set before the thread that uses it starts.
  Watchdog(pid_t pid, int seconds)
      : handle_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))), thread_([this, seconds] {
          std::unique_lock<std::mutex> hold(mutex_);
          // Gives the value of done_, so a wake-up without cause does not count as expiry, and a
          // Stop that came before the wait began is still seen.
          if (!ended_.wait_for(hold, std::chrono::seconds(seconds), [this] { return done_; })) {
            expired_ = true;
            if (handle_ >= 0) syscall(SYS_pidfd_send_signal, handle_, SIGKILL, nullptr, 0);
          }
        }) {}
  // Stop may have run already; the checks in it make a second call harmless, with the same result.
  ~Watchdog() { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The process has ended; true when the watchdog killed it.
  bool Stop() {
    {
      // Setting done_ under the lock keeps the notice from falling between the thread's check and
      // its sleep, where it would be lost and the join would last the whole limit.
      const std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    // After the join no other thread uses handle_ or expired_, so neither needs the lock.
    if (thread_.joinable()) thread_.join();
    if (handle_ >= 0) close(handle_);
    handle_ = -1;
    return expired_;
  }

 private:
  int handle_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool expired_ = false;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace

RunResult RunTraced(const std::vector<std::string>& command,
                    const std::function<CallFate(const CallEntry&)>& atEntry,
                    const std::vector<std::string>& environment) {
  // All strings and pointers are made before the fork, because the child may not allocate memory
  // before its exec.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = Environment(environment);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int outputFd = memfd_create("traced-stdout", MFD_CLOEXEC);
  const int errorFd = memfd_create("traced-stderr", MFD_CLOEXEC);
  if (outputFd < 0 || errorFd < 0) throw std::runtime_error("memfd_create failed");

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls until the exec.
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0 || dup2(outputFd, 1) < 0 || dup2(errorFd, 2) < 0) _exit(126);
    // The signal mask outlives an exec, so what the tests had blocked would stay blocked in the
    // command.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    // Waits for the parent to set its options, so that the exec is reported as an event.
    raise(SIGSTOP);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when the exec failed; the test then sees the exit status 127 and atEntry is not
    // called.
    _exit(127);
  }

  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) throw std::runtime_error("the traced child did not stop");
  Watchdog watchdog(pid, kRunSeconds);
  // The options mark call stops with 0x80, kill the child should the tests die, and report the
  // exec as an event of its own.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC)));
  // Until this is true, the calls are the child's own between its stop and the exec, and atEntry
  // is not asked about them.
  bool executed = false;
  int refusing = 0;  // the errno the call now stopped at its exit was refused with
  int deliver = 0;
  for (;;) {
    // ESRCH is let through: the process may have been killed, by the watchdog for one, and the
    // waitpid below then collects its end.
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0 &&
        errno != ESRCH) {
      break;
    }
    deliver = 0;
    if (waitpid(pid, &status, __WALL) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    // The event's number stands above the low 16 bits. This stop shows a plain SIGTRAP, so it must
    // be caught before the next test, which would deliver that signal to the command.
    if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXEC) {
      executed = true;
      continue;
    }
    if (signal != (SIGTRAP | 0x80)) {
      deliver = signal;  // an ordinary signal, delivered as it came
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      if (refusing != 0) {
        user_regs_struct registers{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
        // A system call reports an error as a negative number: for EACCES (13) this puts -13 in
        // rax, which the C library turns into -1 with errno 13.
        registers.rax = static_cast<unsigned long long>(-static_cast<long long>(refusing));
        ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
        refusing = 0;
      }
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !executed) continue;
    CallEntry entry;
    entry.pid = pid;
    entry.number = static_cast<long>(info.entry.nr);
    for (std::size_t i = 0; i < entry.arguments.size(); ++i) entry.arguments[i] = info.entry.args[i];
    const CallFate fate = atEntry(entry);
    // The process stands at the entry, so it dies before this call is carried out.
    if (fate.kind == CallFate::kKilled) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, __WALL);
      // Another stop may be reported before the death; the loop goes on until status holds a real
      // end, which the result below is made from.
      while (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        if (waitpid(pid, &status, __WALL) != pid) break;
      }
      break;
    }
    // A refusal takes two stops: here the call is voided, and at its exit the result is replaced.
    // refusing carries the error from one to the other.
    if (fate.kind == CallFate::kRefused) {
      user_regs_struct registers{};
      ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
      registers.orig_rax = static_cast<unsigned long long>(-1);  // no such call: it is not made
      ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
      refusing = fate.error;
    }
  }
  // An expired run was ended by SIGKILL, so besides the failure its exit status is 128 + 9 = 137.
  if (watchdog.Stop()) {
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    ADD_FAILURE() << "killed after " << kRunSeconds << " s, still running: " << line;
  }
  RunResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exitStatus = 128 + WTERMSIG(status);
  result.output = ReadMemoryFile(outputFd);
  result.errors = ReadMemoryFile(errorFd);
  close(outputFd);
  close(errorFd);
  return result;
}

std::string StringAt(pid_t pid, std::uint64_t address) {
  std::string text(4096, '\0');
  const iovec local{text.data(), text.size()};
  const iovec remote{reinterpret_cast<void*>(address), text.size()};
  const ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
  // A failed read gives the same empty string as an empty text.
  if (n <= 0) return "";
  text.resize(static_cast<std::size_t>(n));
  const std::size_t end = text.find('\0');
  // With no NUL among the bytes read, all of them come back, so a text is cut at 4096.
  return end == std::string::npos ? text : text.substr(0, end);
}

std::string DescriptorTarget(pid_t pid, int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  // readlink adds no NUL, so the length must come from n. A pipe gives a name such as
  // "pipe:[4321]" instead of a path.
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace dictumix::testing
