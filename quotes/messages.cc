/*
 * Say only adds a finished line to the buffer; nothing is seen until Flush writes it and empties
 * the buffer.
 */
#include "quotes/messages.h"

#include "quotes/program.h"
#include "quotes/quote_file_writer.h"
#include "runtime/base/shown_bytes.h"

namespace dictumix::quotes {

void Messages::Say(std::string_view text) {
  bytes_.append(kProgramName);
  bytes_.append(": ");
  AppendShown(bytes_, text);
  bytes_.push_back('\n');
}

void Messages::Flush(int fd) {
  WriteAll(fd, bytes_);
  bytes_.clear();
}

}  // namespace dictumix::quotes
