#ifndef DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_

#include <string_view>

namespace dictumix::quotes {

// Writes `bytes` to `fd` whole, as the file layer writes a file: false with
// errno set on a failure (ENOSPC for a write that took nothing). Takes no
// memory, so it can tell that memory ran out.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
