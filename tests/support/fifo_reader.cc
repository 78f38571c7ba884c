/*
 * Collects what is written to a FIFO on a second thread, with received_ left to that thread until
 * the join.
 */
#include "tests/support/fifo_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace dictumix::testing {

FifoReader::FifoReader(std::string path)
    : path_(std::move(path)), thread_([this] {
        const int fd = open(path_.c_str(), O_RDONLY);
        char chunk[4096];
        ssize_t n = 0;
        while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0) received_.append(chunk, static_cast<std::size_t>(n));
        if (fd >= 0) close(fd);
      }) {}

FifoReader::~FifoReader() {
  if (thread_.joinable()) Finish(true);
}

std::string FifoReader::Finish(bool failed) {
  if (failed) {
    // Opening for writing releases a reader blocked in its own open, and the close then gives it
    // end of file.
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  thread_.join();
  return received_;
}

}  // namespace dictumix::testing
