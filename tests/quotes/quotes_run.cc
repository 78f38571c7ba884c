#include "tests/quotes/quotes_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/test_files.h"

extern char** environ;

namespace dictumix::quotes::testing {

namespace {

// A scratch file for one stream of a run, removed afterwards.
class StreamFile {
 public:
  explicit StreamFile(std::string_view contents) {
    char name[] = "/tmp/dictumix-quotes-stream-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    dictumix::testing::WriteFile(path_, contents);
  }
  ~StreamFile() { unlink(path_.c_str()); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const char* QuotesBinary() { return DICTUMIX_QUOTES_BINARY; }

ProgramRun RunCommand(const std::vector<std::string>& command, std::string_view input) {
  StreamFile in(input);
  StreamFile out("");
  StreamFile err("");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.Path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = dictumix::testing::ReadFile(out.Path());
  run.errors = dictumix::testing::ReadFile(err.Path());
  return run;
}

ProgramRun RunQuotes(const std::vector<std::string>& arguments, std::string_view input) {
  std::vector<std::string> command = {QuotesBinary()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, input);
}

}  // namespace dictumix::quotes::testing
