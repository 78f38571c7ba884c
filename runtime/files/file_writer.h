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

// The buffered writer of a file open for writing. A regular file is never
// cut before it is written: its new bytes go over the old ones from the
// first byte on, and Finish cuts it to what it was given, so a process
// killed at any moment leaves either the old contents or the new ones
// followed by an old tail, never an empty file. Each write-out to a regular
// file is all or nothing (Overwrite): one that the file-size limit would
// cut is not made, and one the system takes in part is taken back, where
// the descriptor is open for reading too; so a file written in one
// write-out, such as the counter, holds its old bytes or its new ones. A
// pipe or a device is only written to. Each call gives true when done, or
// false after a failure, whose error value Error() tells; after a failure
// the writer is not to be used again, and the file is not cut.
class FileWriter {
 public:
  // A writer of nothing.
  FileWriter() = default;
  // A writer to `fd`, a file of kind `kind`, through a buffer of `size` bytes.
  FileWriter(int fd, FileKind kind, int size);

  // Takes `bytes`, writing the buffer out whenever it is full and another
  // byte comes.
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
  int size_ = 0;       // the buffer's size
  int count_ = 0;      // the bytes waiting in it
  off_t written_ = 0;  // the bytes the file has taken so far, where the next write-out goes
  int error_ = 0;      // the failure's error value
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_FILE_WRITER_H_
