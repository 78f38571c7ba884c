#ifndef DICTUMIX_RUNTIME_FILES_FILE_WRITER_H_
#define DICTUMIX_RUNTIME_FILES_FILE_WRITER_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace dictumix {

// How a system file takes writes: a regular file is rewritten in place
// and cut at its end; a pipe or socket is only written to; a device is
// written to and must take every write whole.
enum class FileKind { kRegular, kStream, kDevice };

// The kind of the file whose mode (st_mode) is `mode`.
FileKind KindOf(mode_t mode);

// The buffered writer of a file open for writing. A regular file is written
// over from its first byte and cut only by Finish, so a kill leaves the old
// contents or the new ones followed by an old tail, never an empty file;
// each write-out is all or nothing (Overwrite). Each call gives false after
// a failure (Error() tells it); the writer is then not to be used again.
class FileWriter {
 public:
  FileWriter() = default;
  // Writes to `fd` through a buffer of `size` bytes.
  FileWriter(int fd, FileKind kind, int size);

  // Writes the buffer out whenever it is full and another byte comes.
  bool Put(std::string_view bytes);
  // Writes out the bytes waiting in the buffer and cuts a regular file to
  // all it has taken. The descriptor stays open. `whole`, when given, is
  // what a regular file holds, read just before, no write-out made yet: the
  // write-out takes the old bytes it may have to put back from it.
  bool Finish(const std::string* whole = nullptr);

  // The errno value of the failure, or kShortWrite for a write taken only in part.
  int Error() const { return error_; }

 private:
  // Writes out the bytes waiting in the buffer.
  bool WriteOut(const std::string* whole = nullptr);

  int fd_ = -1;
  FileKind kind_ = FileKind::kRegular;
  std::unique_ptr<char[]> buffer_;
  int size_ = 0;
  int count_ = 0;      // the bytes waiting in the buffer
  off_t written_ = 0;  // where the next write-out goes
  int error_ = 0;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_FILE_WRITER_H_
