#ifndef DICTUMIX_TESTS_SUPPORT_SAME_FILE_CASES_H_
#define DICTUMIX_TESTS_SUPPORT_SAME_FILE_CASES_H_

#include <string>
#include <vector>

namespace dictumix::testing {

// Two names as a run's file table asks about them: `first` open (or,
// missing, about to be made by opening it for writing), then `second`.
struct SameFileCase {
  std::string name;
  std::string first;
  std::string second;
  bool same;  // one file for the run's same-file rule
};

// Lays out in the current directory the files the cases name: a.txt and
// b.txt of equal bytes, a symbolic link link.txt and a hard link hard.txt
// to a.txt, a directory sub. The cases, names by any path or link of one
// file and missing names at one place or not, with `directory` the current
// directory's full path. The run's rule and check's must agree on each.
std::vector<SameFileCase> LayOutSameFileCases(const std::string& directory);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_SAME_FILE_CASES_H_
