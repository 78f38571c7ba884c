#ifndef DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_

#include <string>
#include <string_view>

namespace dictumix::quotes {

// Where dictumix-quotes puts what it makes: a descriptor, or the file at a
// name, each through the run's own file layer.

// Writes `bytes` to `fd` whole, as the file layer writes a file; false with
// errno set on a failure (ENOSPC for a write that took nothing).
bool WriteAll(int fd, std::string_view bytes);

// Puts `bytes` in the place of the file `path` as a run replaces a display
// file (ReplaceFileAt): the old file's permission bits, owner and group
// kept, a symbolic link kept with its target replaced, a new file given
// the usual mode under the umask; a failure leaves the old file as it was.
// False with `error` set to the reason on a failure.
bool ReplaceOutputFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
