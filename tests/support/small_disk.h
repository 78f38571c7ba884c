#ifndef DICTUMIX_TESTS_SUPPORT_SMALL_DISK_H_
#define DICTUMIX_TESTS_SUPPORT_SMALL_DISK_H_

#include <string>

namespace dictumix::testing {

// The exit status of a child (or script) that could not mount its small
// file system: the tests do not run as root, or the system refuses it.
inline constexpr int kNoSmallDisk = 99;
// What a test says when it skips for that.
inline constexpr char kNoSmallDiskHere[] = "no small file system can be mounted here";

// Makes the new directory `directory` a file system of `size` (as tmpfs
// takes it: "64k"), in a mount namespace of the calling process's own, so
// that nothing outside it sees the mount: for a child process
// (InChild). False when that cannot be done.
bool MountSmallDisk(const std::string& directory, const std::string& size);

// Takes every page left on the file system of `directory` with the file
// `directory`/filler, so that the next write that needs a page fails with
// ENOSPC.
void FillDisk(const std::string& directory);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_SMALL_DISK_H_
