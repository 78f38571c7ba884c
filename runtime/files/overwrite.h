#ifndef DICTUMIX_RUNTIME_FILES_OVERWRITE_H_
#define DICTUMIX_RUNTIME_FILES_OVERWRITE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dictumix {

// Writing new bytes over part of a regular file in place, all or nothing.
// Before anything is written, the process's file-size limit (RLIMIT_FSIZE)
// is asked whether the file may reach the write's end: when it may not, the
// write is refused whole with EFBIG, as the system would refuse its part
// past the limit. Otherwise the old bytes the write covers are kept (read
// first, when the descriptor is open for reading too), and when the system
// takes the write only in part (a full disk, a quota), they are written
// back and the file cut to its old length, so the file holds exactly what
// it held before. A write that was taken whole can be taken back the same
// way (Undo) until the next Write.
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
  // Writes the kept old bytes back and cuts the file to its old length.
  int PutBack();

  int fd_ = -1;           // the file of the last Write; -1 when none may be undone
  off_t offset_ = 0;      // where that write began
  std::string old_;       // the old bytes it covered, up to the old end of the file
  bool kept_ = false;     // old_ holds them (the descriptor could be read)
  bool extends_ = false;  // the write went past the old end of the file
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_OVERWRITE_H_
