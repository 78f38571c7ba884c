#include "quotes/line_reader.h"

#include <cerrno>
#include <cstring>

#include "runtime/base/system_calls.h"
#include "runtime/base/utf8.h"

namespace dictumix::quotes {

LineReader::LineReader(int fd, std::size_t limit) : fd_(fd), limit_(limit), block_(new char[kBlockSize]) {}

LineReader::~LineReader() = default;

bool LineReader::Fill() {
  begin_ = 0;
  end_ = 0;
  if (atEnd_) return false;
  for (;;) {
    const ssize_t got = ReadRetrying(fd_, block_.get(), kBlockSize);
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      break;
    }
    atEnd_ = true;
    if (got < 0) error_ = errno == 0 ? EIO : errno;
    return false;
  }
  if (!started_) {
    started_ = true;
    // Only a mark that the first read brings whole is passed over: a file
    // gives at least three bytes to its first read, and a pipe's writer
    // that sends a mark in pieces is not worth waiting for.
    if (std::string_view(block_.get(), end_).starts_with(kByteOrderMark)) begin_ = kByteOrderMark.size();
  }
  return true;
}

bool LineReader::Next(std::string_view& line, bool& tooLong) {
  spanning_.clear();
  tooLong = false;
  bool any = false;  // true once a byte of the line (or its end) was seen
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (!any) return false;
      line = spanning_;
      return error_ == 0;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (block_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = block_.get() + begin_;
    const std::size_t left = end_ - begin_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t upTo = lf == nullptr ? left : static_cast<std::size_t>(lf - start);
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', upTo));
    const char* stop = cr != nullptr ? cr : lf;
    if (stop == nullptr) {
      // The line runs on into the next block.
      any = true;
      const std::size_t room = limit_ - spanning_.size();
      if (left > room) tooLong = true;
      spanning_.append(start, left > room ? room : left);
      begin_ = end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(stop - start);
    begin_ += length + 1;
    if (stop == cr) {
      if (begin_ < end_) {
        if (block_[begin_] == '\n') ++begin_;
      } else {
        skipLf_ = true;
      }
    }
    if (!any && length <= limit_) {
      line = std::string_view(start, length);
      return true;
    }
    const std::size_t room = limit_ - spanning_.size();
    if (length > room) tooLong = true;
    spanning_.append(start, length > room ? room : length);
    line = spanning_;
    return true;
  }
}

}  // namespace dictumix::quotes
