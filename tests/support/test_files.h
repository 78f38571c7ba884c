#ifndef DICTUMIX_TESTS_SUPPORT_TEST_FILES_H_
#define DICTUMIX_TESTS_SUPPORT_TEST_FILES_H_

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix::testing {

// A fresh directory under the system's temporary directory, made the
// current directory for the object's life and removed with all it holds
// afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory's absolute path.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes `bytes` to `path`, replacing the file.
void WriteFile(const std::string& path, std::string_view bytes);
// The whole content of `path`; an empty string for a missing file.
std::string ReadFile(const std::string& path);
// True when `path` names an existing file system object.
bool FileExists(const std::string& path);

// The names in `directory` that are temporary files or directories of a
// replacement (.dictumix-*).
std::vector<std::string> TemporaryFiles(const std::string& directory = ".");

// The longest any whole-program run in the tests may take: a run that has
// not ended by then is killed with its process group and fails the test,
// named, instead of holding the suite up.
inline constexpr int kRunSeconds = 20;

// What a run of the program left.
struct RunResult {
  int exitStatus = -1;   // the exit status, or 128 + signal
  std::string output;    // everything written to the standard output
  std::string errors;    // everything written to the standard error
};

// Runs the built program in the current directory with `arguments`, the
// standard input from /dev/null, the standard output captured through a
// pipe and the standard error into a memory file, in a process group of its
// own, within kRunSeconds. `environment` entries
// (NAME=value) are added to the process's own, replacing those of the
// same name.
RunResult RunDictumix(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// Runs `command` (its first word looked up on PATH) as RunDictumix runs the
// program; for running it through setpriv, sh and the like. With `input`,
// the standard input is a file holding those bytes instead of /dev/null.
RunResult RunCommandLine(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment = {},
                         std::optional<std::string_view> input = std::nullopt);

// `command` run as the unprivileged user 65534, for whom file permissions
// hold (the tests run as root).
std::vector<std::string> Unprivileged(const std::vector<std::string>& command);

// Runs the built program as RunDictumix does, but as the unprivileged user
// 65534, for whom file permissions hold (the tests run as root).
RunResult RunDictumixUnprivileged(const std::vector<std::string>& arguments);

// Starts `command` (its first word looked up on PATH) in the current
// directory, with the standard input from /dev/null and the standard output
// into the file `outputPath`, and returns at once with its process id.
pid_t StartCommand(const std::vector<std::string>& command, const std::string& outputPath);
// Initialises `attributes` so that a process started with them has every
// signal at its default and none blocked, with the spawn `flags` besides.
void InitDefaultSignals(posix_spawnattr_t& attributes, short flags = 0);

// Starts the built program in the current directory with `arguments`, the
// standard input from /dev/null, the standard output on the descriptor
// `output` and every signal at its default and not blocked, and returns at
// once with its process id; -1 when it cannot start.
pid_t StartDictumix(const std::vector<std::string>& arguments, int output);
// Waits for the process `pid` up to `seconds`; its exit status, or 128 + the
// signal. A process still running then is killed (with its process group
// when it leads one), the test fails naming it, and the result is -1.
int WaitForCommand(pid_t pid, double seconds = kRunSeconds);
// Waits for `pid` as WaitForCommand does, naming it as `name` on expiry.
int WaitForCommandNamed(pid_t pid, const std::string& name, double seconds = kRunSeconds);
// Names the process `pid` as `command` for WaitForCommand; StartCommand and
// StartDictumix do this themselves.
void Remember(pid_t pid, const std::vector<std::string>& command);

// Waits until the process `pid` is blocked waiting for a flock on the file
// with inode `inode`, as /proc/locks shows it; false when that has not
// happened within `seconds` or the process has ended.
bool WaitUntilBlockedOnLock(pid_t pid, ino_t inode, int seconds);

// The inode of the file at `path` (links followed), 0 when there is none.
ino_t InodeOf(const std::string& path);

// The state letter of the process `pid` in /proc (R, S, T when stopped, Z
// when it has ended and is not waited for yet), or '\0' when it cannot be
// read (the process is gone).
char ProcessState(pid_t pid);

// Success when `output` ends with one failure report of `message`: CR LF,
// the message, " in module DICTUM10 at address ", SSSS:OOOO in upper-case
// hex, CR LF. The address is not checked further.
::testing::AssertionResult EndsWithFailureReport(std::string_view output, std::string_view message);

// Whether the tests run as root, as CI runs them: only root may run the
// program as another user (Unprivileged), give files to one, or put keys
// back into a terminal that is not its own.
inline bool RunAsRoot() { return geteuid() == 0; }
// What a test that needs root says when it skips.
inline constexpr char kNeedsRoot[] =
    "needs root: to run the program as another user, give files to one or put keys back into a terminal";

// True when `name` is an executable file in a directory of PATH.
bool OnPath(const std::string& name);

// The bytes as C-style escapes, for readable assertion messages.
std::string Escaped(std::string_view bytes);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_TEST_FILES_H_
