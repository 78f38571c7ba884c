/*
 * Runs programs for the tests under a time limit, and gives the tests scratch directories, file
 * helpers and a look at a process's state. RunCommandLine starts a command, reads its output to
 * the end and reaps it in one call; RunDictumix and RunDictumixUnprivileged only build the command
 * for it. StartCommand and StartDictumix return a process id at once, which the test later hands
 * to WaitForCommand or WaitForCommandNamed. Both ways reap through WaitUntil, except that
 * RunCommandLine does its own killing when the output is still open at the deadline. Remember and
 * Forget share a map of command lines by process id, so that a started process that hangs can be
 * named.
 */
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dictumix::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Casts down to the clock's own ticks, since its time points cannot take a fraction of a second in
// floating point: 0.5 becomes 500,000,000 where the clock counts nanoseconds.
Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The cast drops fractions, so 0.7 ms left gives 0. A deadline already past gives 0 as well,
// because poll takes a negative time as no limit at all.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The words are joined without quoting, {"sh", "-c", "ls"} to "sh -c ls", so the line suits
// messages and not a shell.
std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// The commands of the processes StartCommand and StartDictumix started and
// nobody has waited for yet, so that one that hangs can be named.
std::mutex startedMutex;
// Read and changed only with startedMutex held.
std::map<pid_t, std::string> started;

// Finds and erases under one hold of the lock. Once the process is reaped the system may give its
// id to another, and an entry left behind would then name the wrong command. An id that was not
// remembered gets a plain name such as "process 1234".
std::string Forget(pid_t pid) {
  const std::lock_guard<std::mutex> hold(startedMutex);
  const auto found = started.find(pid);
  if (found == started.end()) return "process " + std::to_string(pid);
  std::string name = found->second;
  started.erase(found);
  return name;
}

// Folds a wait status into one number as a shell does: an exit with 3 gives 3, a death by SIGKILL
// (9) gives 128 + 9 = 137. A status that is neither gives -1.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Kills `pid`, with its process group when it leads one, and reaps it.
void KillAndReap(pid_t pid) {
  // A negative id names a whole group. RunCommandLine makes its process a group leader;
  // StartCommand and StartDictumix do not, so unless such a process makes a group itself, only the
  // single kill below reaches it.
  if (getpgid(pid) == pid) kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  // No time limit here, since SIGKILL cannot be caught or ignored; only an interrupted wait is
  // repeated.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits for `pid` until `deadline`; on expiry kills it and fails the test,
// naming `name`.
int WaitUntil(pid_t pid, Clock::time_point deadline, const std::string& name, double seconds) {
  // A process descriptor becomes readable when the process ends, so poll can sleep until that or
  // the deadline, whichever comes first. Where none can be had, handle is negative and the loop
  // sleeps in 2 ms steps instead.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  for (;;) {
    // Asked before the clock is read, so a process that has already ended gives its status even
    // when the deadline has passed, and a limit of 0 seconds still gets one look.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // Waiting longer cannot mend an error such as ECHILD, for an id that is no child or was reaped
    // before; the result is then -1 without a test failure.
    if (done < 0 && errno != EINTR) {
      if (handle >= 0) close(handle);
      return -1;
    }
    if (Clock::now() >= deadline) {
      if (handle >= 0) close(handle);
      KillAndReap(pid);
      ADD_FAILURE() << "killed after " << seconds << " s, still running: " << name;
      return -1;
    }
    if (handle >= 0) {
      pollfd ended{handle, POLLIN, 0};
      // The result of poll is not looked at: whatever woke it, waitpid at the top of the loop
      // decides.
      poll(&ended, 1, MillisecondsUntil(deadline));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (handle >= 0) close(handle);
  return StatusOf(status);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  // mkdtemp writes the name it chose over the XXXXXX in this buffer, so pattern holds the real
  // path afterwards.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/dictumix-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Kept before the change below. The current directory belongs to the whole process, so nested
  // objects must go in reverse order for each to restore the right one.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Leaves the directory before it is removed. The overloads with an error code are used
  // throughout, so that a file system error does not throw out of the destructor.
  std::filesystem::current_path(previous_, ignored);
  // Give back write access first, in case a test took it away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, and so does permissions; without the second test a link to a
    // directory would have the mode of its target, perhaps outside this tree, changed.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // Comes before the iterator's next step, which is what opens the directory: one left with
      // mode 0 can then be entered and emptied.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open too, since writing to a stream that did not open leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // Reads to the end instead of asking for the size first, which matters for files in /proc, whose
  // size shows as 0; ProcessState depends on that. A stream that did not open adds nothing.
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing. An error
  // gives false.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::string> TemporaryFiles(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // A search from the back that starts at position 0 can match only there, so this is a test for
    // a prefix: ".dictumix-a" is taken, "x.dictumix-a" is not.
    if (name.rfind(".dictumix-", 0) == 0) found.push_back(name);
  }
  return found;
}

RunResult RunDictumix(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> command{DICTUMIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommandLine(command, environment);
}

// Reads the pipe to its end before waiting for the process: one that fills the pipe with no reader
// would block and never exit. A run that expires keeps the output read so far and the exit status
// -1.
RunResult RunCommandLine(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment,
                         std::optional<std::string_view> input) {
  int inputFd = -1;
  if (input) {
    inputFd = memfd_create("dictumix-stdin", MFD_CLOEXEC);
    // The file takes all the bytes before there is a reader, where a pipe could block. The child's
    // copy of the descriptor shares its offset, so without the step back to 0 the child would
    // start at the end and read nothing.
    if (inputFd < 0 || write(inputFd, input->data(), input->size()) != static_cast<ssize_t>(input->size()) ||
        lseek(inputFd, 0, SEEK_SET) != 0) {
      throw std::runtime_error("cannot prepare the standard input");
    }
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // A memory file takes the standard error whole while the pipe is read.
  const int errorFd = memfd_create("dictumix-stderr", MFD_CLOEXEC);
  if (errorFd < 0) throw std::runtime_error("memfd_create failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
  // pipe sets no close-on-exec flag, so the child closes both original ends itself. The memory
  // files close at the exec by their flag, while the copies at 0, 1 and 2 stay open.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

  // argv points into these copies, so they must not change or go before the spawn.
  std::vector<std::string> argStrings = command;
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The test's own entries replace inherited ones of the same name.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& own : environment) {
      std::size_t equals = own.find('=');
      // Compared up to and including the equals sign, so "HOME=/x" replaces "HOME=/root" but
      // leaves "HOMEPAGE=y". An own entry without an equals sign replaces nothing and is still
      // passed on.
      if (equals != std::string::npos && entry.substr(0, equals + 1) == own.substr(0, equals + 1)) {
        replaced = true;
      }
    }
    if (!replaced) envStrings.emplace_back(entry);
  }
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // A process group of its own, so that a run that hangs goes with all it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group numbered as the child's own id, which kill(-pid) relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // One deadline serves both the reading and the wait after it, so a run cannot use the limit
  // twice.
  const Clock::time_point deadline = After(kRunSeconds);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this process held a writing end itself, read would never report the end of the output.
  close(pipeFds[1]);
  if (inputFd >= 0) close(inputFd);
  if (rc != 0) {
    close(pipeFds[0]);
    close(errorFd);
    throw std::runtime_error("cannot start " + command[0]);
  }
  RunResult result;
  char buffer[4096];
  bool expired = false;
  for (;;) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    // The end comes when the last holder of the writing end closes it, so a background process
    // that inherited it keeps this loop going after the run itself has ended.
    const int polled = poll(&ready, 1, MillisecondsUntil(deadline));
    if (polled == 0) {
      // Whatever still holds the output open, the run or a process it started, goes.
      kill(-pid, SIGKILL);
      ADD_FAILURE() << "killed after " << kRunSeconds << " s, its output still open: " << Joined(command);
      expired = true;
      break;
    }
    if (polled < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  // The kill above leaves the process still to be reaped. In the other case it may have closed its
  // output and be running on, so it gets what is left of the time.
  if (expired) {
    KillAndReap(pid);
  } else {
    result.exitStatus = WaitUntil(pid, deadline, Joined(command), kRunSeconds);
  }
  // The child's writes moved the offset that errorFd shares, so a plain read would start at the
  // end; pread names its own place.
  for (off_t at = 0;;) {
    const ssize_t n = pread(errorFd, buffer, sizeof buffer, at);
    if (n > 0) {
      result.errors.append(buffer, static_cast<std::size_t>(n));
      at += n;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(errorFd);
  return result;
}

std::vector<std::string> Unprivileged(const std::vector<std::string>& command) {
  // Clearing the supplementary groups matters as much as the ids, since a group kept from root
  // could still grant access to a file.
  std::vector<std::string> words{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

RunResult RunDictumixUnprivileged(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{DICTUMIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommandLine(Unprivileged(command));
}

// Each id returned needs one WaitForCommand or WaitForCommandNamed, which reaps the process and
// drops its entry. The standard error stays the tests' own.
pid_t StartCommand(const std::vector<std::string>& command, const std::string& outputPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + command[0]);
  Remember(pid, command);
  return pid;
}

// An exec keeps blocked signals blocked and ignored ones ignored, so a child would otherwise take
// over what the test runner had set. The caller destroys the attributes.
void InitDefaultSignals(posix_spawnattr_t& attributes, short flags) {
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // This call replaces the flags instead of adding to them, so the caller's must be merged in
  // here; setting them afterwards would drop these two.
  posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

pid_t StartDictumix(const std::vector<std::string>& arguments, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The caller keeps its own copy of output open; when that is the writing end of a pipe, a reader
  // sees no end until the caller closes it.
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawnattr_t attributes;
  InitDefaultSignals(attributes);
  std::vector<std::string> words{DICTUMIX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // pid is set back to -1 because a failed spawn may leave it unspecified; Remember passes over
  // -1.
  if (posix_spawn(&pid, DICTUMIX_BINARY, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Remember(pid, words);
  return pid;
}

void Remember(pid_t pid, const std::vector<std::string>& command) {
  if (pid <= 0) return;
  const std::lock_guard<std::mutex> hold(startedMutex);
  started[pid] = Joined(command);
}

int WaitForCommand(pid_t pid, double seconds) {
  // The arguments are worked out before the call, so the entry is gone before the process is
  // reaped and its id free for use again. The time counts from here, not from the start of the
  // process.
  return WaitUntil(pid, After(seconds), Forget(pid), seconds);
}

int WaitForCommandNamed(pid_t pid, const std::string& name, double seconds) {
  // The remembered name is not wanted, but must go so that a later process with this id does not
  // find it.
  Forget(pid);
  return WaitUntil(pid, After(seconds), name, seconds);
}

bool WaitUntilBlockedOnLock(pid_t pid, ino_t inode, int seconds) {
  // The spaces and the colon keep a number from matching inside a longer one: process 12 is not
  // found in 123, nor inode 45 in 145.
  const std::string owner = " " + std::to_string(pid) + " ";
  const std::string file = ":" + std::to_string(inode) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
          line.find(file) != std::string::npos) {
        return true;
      }
    }
    siginfo_t ended{};
    // WNOWAIT leaves an ended process to be reaped, so a later WaitForCommand still gets its
    // status. While it runs, the call succeeds and si_pid stays 0.
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

char ProcessState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The line reads like "1234 (my prog) S 1". The name may itself hold spaces and parentheses, so
  // the last one is sought, and the letter stands two places after it.
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '\0';
}

::testing::AssertionResult EndsWithFailureReport(std::string_view output, std::string_view message) {
  const std::string head = "\r\n" + std::string(message) + " in module DICTUM10 at address ";
  // For the message "Boom" the head has 2 + 4 + 31 = 37 characters, and with 4 + 1 + 4 + 2 for the
  // address and line end the report has 48.
  const std::size_t size = head.size() + 11;  // SSSS:OOOO CR LF
  const auto isHex4 = [](std::string_view digits) {
    return digits.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
  };
  // A shorter output cannot hold a report, and the unsigned subtraction below would wrap round.
  if (output.size() >= size) {
    const std::string_view report = output.substr(output.size() - size);
    if (report.substr(0, head.size()) == head && isHex4(report.substr(head.size(), 4)) &&
        report[head.size() + 4] == ':' && isHex4(report.substr(head.size() + 5, 4)) &&
        report.substr(head.size() + 9) == "\r\n") {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no report of " << message << " at the end of " << Escaped(output);
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string directory(rest.substr(0, colon));
    // An empty entry means the current directory: "/bin::/usr/bin" is tried as /bin, . and
    // /usr/bin. An unset PATH is handled as one empty entry.
    if (directory.empty()) directory = ".";
    if (access((directory + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, the byte E9 is -23 and would print as FFFFFFE9 without this.
    auto c = static_cast<unsigned char>(ch);
    // Doubled, so that a backslash in the bytes cannot be taken for the start of an escape written
    // below.
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace dictumix::testing
