#include "tests/support/temporary_accounts.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {

namespace {

// Runs an account tool; other test runs on the machine may hold the
// account files' lock for a moment (useradd and groupadd then fail with
// their lock's status), so a locked attempt is made again.
bool RunAccountTool(const std::vector<std::string>& command, std::string& problem) {
  RunResult result;
  for (int attempt = 0; attempt < 50; ++attempt) {
    result = RunCommandLine(command);
    if (result.exitStatus == 0) return true;
    if (result.errors.find("lock") == std::string::npos) break;
    usleep(100 * 1000);  // for the other tool to let the lock go
  }
  problem = command[0] + " failed with " + std::to_string(result.exitStatus) + ": " + result.errors;
  return false;
}

}  // namespace

TemporaryAccounts::TemporaryAccounts(int members) {
  if (geteuid() != 0) {
    problem_ = "making users and groups needs root";
    return;
  }
  if (!OnPath("useradd") || !OnPath("groupadd") || !OnPath("setpriv")) {
    problem_ = "useradd, groupadd and setpriv are needed";
    return;
  }
  static int made = 0;
  const std::string stem = "dx" + std::to_string(getpid()) + "n" + std::to_string(++made);
  group_ = stem + "g";
  if (!RunAccountTool({"groupadd", group_}, problem_)) return;
  groupMade_ = true;
  for (int k = 0; k < members; ++k) {
    const std::string name = stem + "u" + std::to_string(k);
    if (!RunAccountTool({"useradd", "-M", "-U", "-G", group_, "-s", "/usr/sbin/nologin", "-d", "/nonexistent", name},
                        problem_)) {
      return;
    }
    members_.push_back(name);
  }
}

TemporaryAccounts::~TemporaryAccounts() {
  std::string ignored;
  for (const std::string& member : members_) {
    RunAccountTool({"userdel", member}, ignored);
    // userdel takes the user's own group along where the system says so.
    if (RunCommandLine({"getent", "group", member}).exitStatus == 0) RunAccountTool({"groupdel", member}, ignored);
  }
  if (groupMade_) RunAccountTool({"groupdel", group_}, ignored);
}

std::vector<std::string> TemporaryAccounts::As(int k, const std::vector<std::string>& command) const {
  std::vector<std::string> words{"setpriv", "--reuid=" + Member(k), "--regid=" + Member(k), "--init-groups", "--"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

}  // namespace dictumix::testing
