#ifndef DICTUMIX_TESTS_QUOTES_MEMORY_FILE_H_
#define DICTUMIX_TESTS_QUOTES_MEMORY_FILE_H_

#include <string_view>

namespace dictumix::quotes::testing {

// A file in memory holding the given bytes, open for reading from its
// first byte; closed when the object goes.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Its descriptor.
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace dictumix::quotes::testing

#endif  // DICTUMIX_TESTS_QUOTES_MEMORY_FILE_H_
