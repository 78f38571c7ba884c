#include "runtime/files/pending_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// SharedGroupBits of the directory `directory`; none where it cannot be
// looked at.
mode_t SharedGroupBitsAt(int directory) {
  struct stat place {};
  return fstatat(directory, "", &place, AT_EMPTY_PATH) == 0 ? SharedGroupBits(place) : 0;
}

}  // namespace

PendingReplacement::~PendingReplacement() { Abandon(); }

Replacement PendingReplacement::Prepare(const FilePlace& place, int fd, std::string_view bytes) {
  Abandon();
  struct stat old {};
  if (fd < 0) {
    old = CreatedFileStatus();
    old.st_mode |= SharedGroupBitsAt(place.Directory());
  } else if (fstat(fd, &old) != 0) {
    return Replacement{.error = errno};
  }
  // Anything but a regular file of one link is written in place, as it is.
  int error = ReplaceableWhole(old) ? made_.Make(place, old) : -1;
  if (error == 0) error = made_.Write(bytes);
  if (error == -1 && fd < 0) {
    // No new file can be made beside a file that is not there yet: it is
    // created now and written, and removed again if abandoned.
    fd = OpenAtRetrying(place.Directory(), place.Name().c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Replacement{.error = errno};
    created_ = true;
    if (fchmod(fd, old.st_mode & 07777) != 0) {
      // The mode the umask gave stays: the bulletin matters more.
    }
  }
  if (error == -1) error = inPlace_.Write(fd, 0, bytes);
  if (error != 0) {
    if (created_) {
      unlinkat(place.Directory(), place.Name().c_str(), 0);
      CloseDescriptor(fd);
      created_ = false;
    }
    return Replacement{.error = error};
  }
  place_ = &place;
  fd_ = fd;
  bytes_ = bytes;
  return Replacement{};
}

int PendingReplacement::Commit() {
  if (place_ == nullptr) return 0;
  const FilePlace& place = *place_;
  place_ = nullptr;
  int error = 0;
  if (!made_.Made()) {
    error = CutRetrying(fd_, static_cast<off_t>(bytes_.size()));
  } else {
    error = made_.PutInPlace(place);
    // The rename refused: in place, where there is a file to write over.
    if (error == -1) error = fd_ >= 0 ? WriteInPlace(fd_, bytes_) : EACCES;
  }
  if (created_) {
    const int closeError = CloseDescriptor(fd_);
    if (error == 0) error = closeError;
    created_ = false;
  }
  fd_ = -1;
  return error;
}

void PendingReplacement::Abandon() {
  if (place_ == nullptr) return;
  const FilePlace& place = *place_;
  place_ = nullptr;
  if (made_.Made()) {
    made_.Remove();
  } else if (created_) {
    CloseDescriptor(fd_);
    unlinkat(place.Directory(), place.Name().c_str(), 0);
    created_ = false;
  } else {
    inPlace_.Undo();
  }
  fd_ = -1;
}

}  // namespace dictumix
