#ifndef DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_
#define DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "driver/run_services.h"
#include "driver/run_state.h"
#include "inputs/configuration.h"
#include "inputs/counter_lock.h"
#include "inputs/rotation_counter.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_files.h"
#include "tests/support/run_fixture.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {

// The names the input tests give the run's files.
inline constexpr char kConfigName[] = "dictumix.cfg";
inline constexpr char kAnsiName[] = "bulletin.ans";
inline constexpr char kPlainName[] = "bulletin.asc";
inline constexpr char kQuoteName[] = "quotes.txt";

// A configuration of `lines`, each ended by CR LF.
inline std::string ConfigText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The five lines that name the test's files, with empty lines 1 and 2.
inline std::string StandardConfig() {
  return ConfigText({"Header left", "Header right", kAnsiName, kPlainName, kQuoteName});
}

// The quote file of `records`, each ended by CR LF.
inline std::string QuoteText(const std::vector<std::string>& records) { return ConfigText(records); }

// One run of the input stages in the current directory, on the program's
// services and end hooks (every file closed, then the counter lock given up).
class InputRun {
 public:
  InputRun() : services_(ConsoleSetup{}, &output_), files(services_.Files()), state(services_.State()) {}

  // Gives up the counter lock of a run that was not ended.
  ~InputRun() { ReleaseCounterLock(state); }
  InputRun(const InputRun&) = delete;
  InputRun& operator=(const InputRun&) = delete;

  // ReadConfiguration, OpenRunFiles and SelectQuotation as the driver calls
  // them, then the end: the regular one, or the failure end for a failure.
  // Returns the failure number, 0 for none.
  int Run(const std::string& configName = kConfigName) {
    state.ConfigName = Text(configName);
    return services_.Run([](RunState& run) {
      ReadConfiguration(run);
      OpenRunFiles(run);
      SelectQuotation(run);
      return run.End.EndProgram();
    });
  }

  // The failures the run reported.
  const std::vector<RunTimeError>& Failures() const { return services_.End().Failures(); }
  // Ends the run with `error` as a later stage would fail.
  int FailLater(const RunTimeError& error) { return services_.End().FailureEnd(error); }

 private:
  CapturedOutput output_;
  RunServices services_;

 public:
  SequentialFiles& files;  // the run's open-file table
  RunState& state;         // the run's state, inspected after the run
};

// Starts `command` (a program path and its arguments) in the current
// directory, with the standard input from /dev/null and the standard output
// into the file `outputPath`. Returns the process id.
inline pid_t StartCommand(const std::vector<std::string>& command, const std::string& outputPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + command[0]);
  return pid;
}

// Waits for the process `pid`; its exit status, or 128 + the signal.
inline int WaitForCommand(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Waits until the process `pid` is blocked waiting for a flock on the file
// with inode `inode`, as /proc/locks shows it; false when that has not
// happened within `seconds` or the process has ended.
inline bool WaitUntilBlockedOnLock(pid_t pid, ino_t inode, int seconds) {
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
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The inode of the file at `path`, 0 when there is none.
inline ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Runs the built program with `arguments` as the unprivileged user 65534,
// standard output into `outputPath`.
inline RunResult RunDictumixUnprivileged(const std::vector<std::string>& arguments,
                                         const std::string& outputPath) {
  std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                   DICTUMIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunResult result;
  result.exitStatus = WaitForCommand(StartCommand(command, outputPath));
  result.output = ReadFile(outputPath);
  return result;
}

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_
