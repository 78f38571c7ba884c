/*
 * Keeps a list of the open files and answers which of them a status or a missing name refers to.
 * Add inserts in number order, and each query returns the first match.
 */
#include "runtime/files/same_file_rule.h"

#include <algorithm>
#include <utility>

namespace dictumix {

void SameFileRule::Add(int number, FileIdentity identity, bool writing, const FailureSubject& naming) {
  // With 1 and 5 known, 3 goes in before 5; when no number is greater, the file goes at the end.
  const auto place = std::ranges::find_if(known_, [&](const Known& file) { return file.number > number; });
  known_.insert(place, Known{number, std::move(identity), writing, &naming});
}

void SameFileRule::Remove(int number) {
  // A number that is not known removes nothing.
  std::erase_if(known_, [&](const Known& file) { return file.number == number; });
}

const FailureSubject* SameFileRule::Holding(const struct stat& status) const {
  for (const Known& file : known_) {
    if (file.identity.Is(status)) return file.naming;
  }
  return nullptr;
}

const FailureSubject* SameFileRule::WritingTo(const struct stat& status) const {
  for (const Known& file : known_) {
    // Files open only for reading are passed over, so several readers may share a file.
    if (file.writing && file.identity.Is(status)) return file.naming;
  }
  return nullptr;
}

const FailureSubject* SameFileRule::Naming(MissingName& missing) {
  for (Known& file : known_) {
    if (file.identity.Names(missing)) return file.naming;
  }
  return nullptr;
}

}  // namespace dictumix
