#ifndef DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_

#include <string>
#include <string_view>

#include "runtime/files/streamed_replacement.h"

namespace dictumix::quotes {

// Where dictumix-quotes puts what it makes: a descriptor, or the file at a
// name, each through the run's own file layer.

// Writes `bytes` to `fd` whole, as the file layer writes a file; false with
// errno set on a failure (ENOSPC for a write that took nothing).
bool WriteAll(int fd, std::string_view bytes);

// The file at a name, replaced by bytes that come in pieces as a run
// replaces a display file (StreamedReplacement): the old file's permission
// bits, owner and group kept, a symbolic link kept with its target
// replaced, a new file given the usual mode under the umask. Nothing at
// the name changes before Finish, and a failure, or the end of the object
// without Finish, leaves the old file as it was.
class ReplacedOutputFile {
 public:
  // The file at `path`; nothing is looked at or made before the first Add.
  explicit ReplacedOutputFile(std::string path);

  // Adds `bytes` to the new contents: false with `error` set to the reason
  // on a failure, after which nothing more is taken.
  bool Add(std::string_view bytes, std::string& error);
  // Puts the new contents in the old file's place: false with `error` set
  // to the reason on a failure.
  bool Finish(std::string& error);

 private:
  // Begins the replacement before the first bytes: false with `error` set.
  bool Begin(std::string& error);

  std::string path_;
  StreamedReplacement replacement_;
  bool begun_ = false;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
