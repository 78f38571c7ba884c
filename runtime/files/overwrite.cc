#include "runtime/files/overwrite.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

bool LimitAllows(off_t end) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<rlim_t>(end) <= limit.rlim_cur;
}

// Stops at the end of the file: 0, or the error value.
int ReadAt(int fd, off_t offset, std::size_t size, std::string& into) {
  into.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, into.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      into.clear();
      return errno;
    }
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return 0;
}

// ENOSPC when the system takes no more without naming an error.
int WriteAt(int fd, off_t offset, std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + taken, bytes.size() - taken, offset + static_cast<off_t>(taken));
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? errno : ENOSPC;
  }
  return 0;
}

}  // namespace

int Overwrite::Write(int fd, off_t offset, std::string_view bytes, const std::string* whole) {
  fd_ = -1;
  const off_t end = offset + static_cast<off_t>(bytes.size());
  if (!LimitAllows(end)) return EFBIG;
  // The old bytes under the write; a descriptor open for writing only
  // cannot give them (EBADF), and the write then goes on without them. Any
  // other failure to read them refuses the write, nothing written.
  int readError = 0;
  if (whole == nullptr) {
    readError = ReadAt(fd, offset, bytes.size(), old_);
  } else if (static_cast<std::size_t>(offset) < whole->size()) {
    old_.assign(*whole, static_cast<std::size_t>(offset), bytes.size());
  } else {
    old_.clear();
  }
  if (readError != 0 && readError != EBADF) return readError;
  kept_ = readError == 0;
  extends_ = kept_ && old_.size() < bytes.size();
  fd_ = fd;
  offset_ = offset;
  const int error = WriteAt(fd, offset, bytes);
  if (error == 0) return 0;
  // Whatever part was taken goes back to what it was.
  PutBack();
  fd_ = -1;
  return error;
}

int Overwrite::Undo() {
  if (fd_ < 0) return 0;
  const int error = PutBack();
  fd_ = -1;
  return error;
}

int Overwrite::PutBack() {
  if (!kept_) return 0;
  const int error = WriteAt(fd_, offset_, old_);
  if (error != 0) return error;
  return extends_ ? CutRetrying(fd_, offset_ + static_cast<off_t>(old_.size())) : 0;
}

}  // namespace dictumix
