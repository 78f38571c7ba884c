#ifndef DICTUMIX_QUOTES_MESSAGES_H_
#define DICTUMIX_QUOTES_MESSAGES_H_

#include <string>
#include <string_view>

namespace dictumix::quotes {

// Messages for the standard error, gathered and written in one piece, so
// that a command's messages never interleave with another program's.
class Messages {
 public:
  // Adds "dictumix-quotes: `text`" and a line end, with the bytes of `text`
  // that could drive a terminal shown escaped.
  void Say(std::string_view text);
  // Writes what was gathered to `fd` and forgets it.
  void Flush(int fd);

 private:
  std::string bytes_;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_MESSAGES_H_
