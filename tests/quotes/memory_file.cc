/*
 * Fills an anonymous memory file with the given bytes and rewinds it, so that code reading from a
 * descriptor can be tested without a file on disk.
 */
#include "tests/quotes/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace dictumix::quotes::testing {

MemoryFile::MemoryFile(std::string_view bytes) : fd_(memfd_create("dictumix-test", MFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done.
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write to a memory file failed");
    done += static_cast<std::size_t>(n);
  }
  // Writing left the offset at the end, where a reader would find nothing.
  if (lseek(fd_, 0, SEEK_SET) != 0) throw std::runtime_error("lseek failed");
}

MemoryFile::~MemoryFile() { close(fd_); }

}  // namespace dictumix::quotes::testing
