/*
 * Gives the benchmarks input files on disk and synthetic record text. The constructor creates a
 * uniquely named directory, WriteFile creates or truncates files below it, and the destructor
 * deletes the tree, so a returned name is good only while the object lives. A failed setup call
 * prints the system error and aborts.
 */
#include "bench/bench_files.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dictumix::bench {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

}  // namespace

BenchDirectory::BenchDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/dictumix-bench-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) Fail("mkdtemp");
  path_ = name.data();
}

BenchDirectory::~BenchDirectory() {
  // FTW_DEPTH visits a directory after its contents, since remove needs it empty; FTW_PHYS removes
  // links without following them.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

Text BenchDirectory::WriteFile(std::string_view name, std::string_view bytes) {
  const std::string full = path_ + "/" + std::string(name);
  const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("open");
  // write may accept only part of the bytes, so the loop continues with the rest.
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) Fail("write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (close(fd) != 0) Fail("close");
  return Text(full);
}

std::string SampleRecord(int length) {
  static constexpr const char* kWords[] = {"patience ", "is ", "the ", "art ", "of ",
                                           "hoping, ", "said ", "someone ", "once. "};
  static constexpr int kFields = 7;
  const auto target = static_cast<std::size_t>(length > 0 ? length : 0);
  std::string record;
  record.reserve(target + 16);
  std::size_t word = 0;
  int field = 1;
  while (record.size() < target) {
    // Fields of about 60 bytes until the attribution; the rest goes to it.
    if (field < kFields && record.size() >= static_cast<std::size_t>(field) * 60) {
      record.push_back(static_cast<char>(0xFE));
      ++field;
      continue;
    }
    record += kWords[word++ % std::size(kWords)];
  }
  // Cuts the last word where it overruns the target.
  record.resize(target);
  return record;
}

}  // namespace dictumix::bench
