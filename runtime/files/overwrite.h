#ifndef DICTUMIX_RUNTIME_FILES_OVERWRITE_H_
#define DICTUMIX_RUNTIME_FILES_OVERWRITE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dictumix {

// Writing new bytes over part of a regular file in place, all or nothing: a
// write past RLIMIT_FSIZE is refused whole (EFBIG) rather than cut, and one
// the system takes in part (full disk, quota) has the old bytes written back
// (kept where the descriptor can read) and the old length restored. A write
// taken whole can be taken back (Undo) until the next Write.
class Overwrite {
 public:
  // Writes `bytes` over the regular file `fd` from `offset` on: 0 when all
  // were taken, else the error value (EFBIG for the size limit, ENOSPC for
  // a write the system took in part without naming an error, or the error
  // of reading the old bytes, nothing written), the file as it was where
  // its old bytes could be read. `whole`, when given, is what the file
  // holds, read just before: the old bytes are taken from it, not read again.
  int Write(int fd, off_t offset, std::string_view bytes, const std::string* whole = nullptr);
  // Puts back the old bytes and the old length of the file under the last
  // Write that was taken whole: 0, or the error value. Does nothing when
  // there is none, or when its old bytes could not be read (EBADF).
  int Undo();

 private:
  int PutBack();

  int fd_ = -1;           // the file of the last Write; -1 when none may be undone
  off_t offset_ = 0;      // where that write began
  std::string old_;       // the old bytes it covered, up to the old end
  bool kept_ = false;     // the descriptor could be read
  bool extends_ = false;  // the write went past the old end
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_OVERWRITE_H_
