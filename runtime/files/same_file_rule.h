#ifndef DICTUMIX_RUNTIME_FILES_SAME_FILE_RULE_H_
#define DICTUMIX_RUNTIME_FILES_SAME_FILE_RULE_H_

#include <sys/stat.h>

#include <cstddef>
#include <vector>

#include "runtime/paths/file_identity.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The same-file rule over the files a table holds open: a file open for
// writing is open under no other number, for reading or for writing. The
// rule knows each open file by its identity (FileIdentity) and answers
// with the file it meets, in number order, so that the refusal names the
// lowest-numbered one; raising the refusal is the table's.
class SameFileRule {
 public:
  // Knowing no file; room for the files a run has open without growing.
  SameFileRule() { known_.reserve(kUsualFiles); }

  // Knows the file open under `number` as `identity`, named `naming` (which
  // must outlive its removal), open for writing when `writing`.
  void Add(int number, FileIdentity identity, bool writing, const FailureSubject& naming);
  // Forgets the file open under `number`.
  void Remove(int number);

  // The naming of the open file that is the file whose status is
  // `status`, or null.
  const FailureSubject* Holding(const struct stat& status) const;
  // The naming of the file open for writing that is the file whose status
  // is `status`, or null.
  const FailureSubject* WritingTo(const struct stat& status) const;
  // The naming of the open file that the name `missing`, which reaches no
  // file, names by the rule, or null.
  const FailureSubject* Naming(MissingName& missing);

 private:
  // The files a run has open at most.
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
