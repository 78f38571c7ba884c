#include "runtime/files/file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "runtime/files/overwrite.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::kStream;
  return FileKind::kDevice;
}

FileWriter::FileWriter(int fd, FileKind kind, int size)
    : fd_(fd),
      kind_(kind),
      // Never zero-filled: only the bytes Put puts in are used.
      buffer_(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size))),
      size_(size) {}

bool FileWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (count_ == size_ && !WriteOut()) return false;
    const std::size_t room = static_cast<std::size_t>(size_ - count_);
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(buffer_.get() + count_, bytes.data(), n);
    count_ += static_cast<int>(n);
    bytes.remove_prefix(n);
  }
  return true;
}

bool FileWriter::Finish(const std::string* whole) {
  if (!WriteOut(written_ == 0 ? whole : nullptr)) return false;
  if (kind_ == FileKind::kRegular) error_ = CutRetrying(fd_, written_);
  return error_ == 0;
}

bool FileWriter::WriteOut(const std::string* whole) {
  if (count_ == 0) return true;
  const std::string_view bytes(buffer_.get(), static_cast<std::size_t>(count_));
  if (kind_ == FileKind::kRegular) {
    // All or nothing: a write-out the file cannot take whole leaves it as
    // it was, so a counter holds its old number or its new one.
    error_ = Overwrite().Write(fd_, written_, bytes, whole);
    if (error_ != 0) return false;
    written_ += static_cast<off_t>(bytes.size());
    count_ = 0;
    return true;
  }
  WriteResult result;
  {
    const SignalHold hold = SignalHold::Pipe(kind_ == FileKind::kStream);
    result = WriteWhole(fd_, bytes, kind_ == FileKind::kDevice ? kDeviceWrites : kFileWrites);
  }
  if (!result.complete) {
    error_ = result.error;
    return false;
  }
  count_ = 0;
  return true;
}

}  // namespace dictumix
