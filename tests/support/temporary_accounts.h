#ifndef DICTUMIX_TESTS_SUPPORT_TEMPORARY_ACCOUNTS_H_
#define DICTUMIX_TESTS_SUPPORT_TEMPORARY_ACCOUNTS_H_

#include <string>
#include <vector>

namespace dictumix::testing {

// A group and its members, made for one test with names that no other test
// run on the machine uses at the same time (the process id and a count in
// each), and removed again when the object goes, whatever became of the
// test. Each member has a group of its own name as its primary group and
// the shared group as a supplementary one, as a user added to a group
// for a shared set-up has. Needs root and useradd; Ready() tells.
class TemporaryAccounts {
 public:
  // Makes the group and `members` users; nothing when not root.
  explicit TemporaryAccounts(int members);
  // Removes the users, their own groups and the group.
  ~TemporaryAccounts();
  TemporaryAccounts(const TemporaryAccounts&) = delete;
  TemporaryAccounts& operator=(const TemporaryAccounts&) = delete;

  // True when every account was made; otherwise Problem() says why.
  bool Ready() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  // The shared group's name.
  const std::string& Group() const { return group_; }
  // The name of member `k`, from 0.
  const std::string& Member(int k) const { return members_[static_cast<std::size_t>(k)]; }

  // `command` run as member `k`, with its own groups (the shared one
  // among them), for RunCommandLine or StartCommand.
  std::vector<std::string> As(int k, const std::vector<std::string>& command) const;

 private:
  std::string group_;
  std::vector<std::string> members_;  // made so far
  bool groupMade_ = false;
  std::string problem_;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_TEMPORARY_ACCOUNTS_H_
