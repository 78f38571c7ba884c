#ifndef DICTUMIX_TESTS_SUPPORT_FILE_SNAPSHOT_H_
#define DICTUMIX_TESTS_SUPPORT_FILE_SNAPSHOT_H_

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace dictumix::testing {

// Each file of the current directory by name: its bytes and its
// modification time in nanoseconds. Two snapshots are equal when no file
// was made, removed, written or touched between them.
using FileSnapshot = std::map<std::string, std::pair<std::string, long long>>;

// The snapshot of the current directory now.
FileSnapshot Snapshot();

// Sets the access and modification times of `names` well in the past, so
// that any write after it shows in a snapshot.
void AgeFiles(std::initializer_list<const char*> names);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_FILE_SNAPSHOT_H_
