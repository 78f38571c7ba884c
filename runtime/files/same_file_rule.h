#ifndef DICTUMIX_RUNTIME_FILES_SAME_FILE_RULE_H_
#define DICTUMIX_RUNTIME_FILES_SAME_FILE_RULE_H_

#include <sys/stat.h>

#include <cstddef>
#include <vector>

#include "runtime/paths/file_identity.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The same-file rule: a file open for writing is open under no other
// number. Each answer is the lowest-numbered file met, so that the refusal
// (the table raises it) names that one.
class SameFileRule {
 public:
  SameFileRule() { known_.reserve(kUsualFiles); }

  // `naming` must outlive the file's removal.
  void Add(int number, FileIdentity identity, bool writing, const FailureSubject& naming);
  void Remove(int number);

  // The open file that is the file of `status`, or null.
  const FailureSubject* Holding(const struct stat& status) const;
  // The file open for writing that is the file of `status`, or null.
  const FailureSubject* WritingTo(const struct stat& status) const;
  // The open file that `missing`, a name reaching no file, names, or null.
  const FailureSubject* Naming(MissingName& missing);

 private:
  // The most files a run has open: the rule never allocates.
  static constexpr std::size_t kUsualFiles = 8;

  struct Known {
    int number = 0;
    FileIdentity identity;
    bool writing = false;
    const FailureSubject* naming = nullptr;
  };
  std::vector<Known> known_;  // in number order
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_SAME_FILE_RULE_H_
