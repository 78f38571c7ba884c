#include "runtime/files/streamed_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/base/signal_hold.h"
#include "runtime/files/in_place_write.h"
#include "runtime/base/system_calls.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/paths/fifo_peer.h"
#include "runtime/paths/file_opening.h"

namespace dictumix {

namespace {

// Where a refused walk of a streamed replacement is raised, to be caught
// here: the caller names the refusal itself.
constexpr FailureLocation kBeginLocation{segment::kFiles, 0x00D0};

// 0, or the error value.
int ReadBack(int fd, std::string& bytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return errno;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReopenWith(int found, const FilePlace& place, const struct stat& status, int access) {
  const int flags = access | O_CLOEXEC | O_NOCTTY;
  const std::string self = "/proc/self/fd/" + std::to_string(found);
  int fd = OpenForWritingWithoutWaitingAt(AT_FDCWD, self.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = OpenForWritingWithoutWaitingAt(place.Directory(), place.Name().c_str(), flags | O_NOFOLLOW);
  struct stat now {};
  if (fd >= 0 && (fstat(fd, &now) != 0 || now.st_dev != status.st_dev || now.st_ino != status.st_ino)) {
    CloseDescriptor(fd);
    errno = EBUSY;
    return -1;
  }
  return fd;
}

// Opens for writing the very file that `found` (O_PATH) holds, through its
// /proc link; without /proc, `place`'s name without following links, and
// only while it is still that file. A regular file is opened for reading
// too where allowed, so its old bytes can be put back; a FIFO write-only,
// so it still waits for a reader. -1 with errno set.
int ReopenForWriting(int found, const FilePlace& place, const struct stat& status) {
  if (S_ISREG(status.st_mode)) {
    const int fd = ReopenWith(found, place, status, O_RDWR);
    if (fd >= 0 || errno != EACCES) return fd;
  }
  return ReopenWith(found, place, status, O_WRONLY);
}

}  // namespace

StreamedReplacement::StreamedReplacement() = default;

StreamedReplacement::~StreamedReplacement() { Abandon(); }

Replacement StreamedReplacement::Begin(const std::string& path) {
  Abandon();
  try {
    const FailureSubject subject{.name = path};
    found_ = OpenFollowingSafely(path, O_PATH | O_CLOEXEC, OpenAtRetrying, kBeginLocation, subject, old_, &place_);
  } catch (const RunTimeError& refused) {
    Replacement done{.refused = true};
    if (const Diagnostic* detail = refused.Detail()) {
      done.refusal = detail->subject == path ? detail->what : detail->subject + ": " + detail->what;
    }
    return done;
  }
  if (found_ < 0) {
    const int error = errno;
    if (error != ENOENT || !place_.Reached()) {
      place_ = FilePlace();
      return Replacement{.error = error};
    }
    old_ = CreatedFileStatus();
  }
  if (ReplaceableWhole(old_)) {
    hold_.reset(new SignalHold(SignalHold::Ending()));
    const int error = made_.Make(place_, old_);
    if (error > 0) {
      Abandon();
      return Replacement{.error = error};
    }
    if (error == -1) hold_.reset();
  }
  // Without a new file the bytes are gathered for WriteAtPlace.
  return Replacement{};
}

int StreamedReplacement::Add(std::string_view bytes) {
  if (!place_.Reached()) return EBADF;
  if (!made_.Made()) {
    gathered_.append(bytes);
    return 0;
  }
  int error = made_.Write(bytes);
  // A signal that ends the run takes the new file away before it ends the
  // process, the old file as it was.
  if (error == 0 && SignalHold::EndingSignalWaits()) error = EINTR;
  if (error != 0) Abandon();
  return error;
}

Replacement StreamedReplacement::Finish() {
  if (!place_.Reached()) return Replacement{.error = EBADF};
  if (!made_.Made()) {
    const Replacement written = WriteAtPlace();
    Abandon();
    return written;
  }
  if (SignalHold::EndingSignalWaits()) {
    Abandon();
    return Replacement{.error = EINTR};
  }
  // A second descriptor keeps the bytes readable in case the rename is
  // refused and they must be written in place instead.
  const int reader = fcntl(made_.Descriptor(), F_DUPFD_CLOEXEC, 0);
  const int readerError = reader < 0 ? errno : 0;
  int error = made_.PutInPlace(place_);
  Replacement done{.error = error};
  if (error == -1) {
    error = reader < 0 ? readerError : ReadBack(reader, gathered_);
    done = error == 0 ? WriteAtPlace() : Replacement{.error = error};
  }
  if (reader >= 0) CloseDescriptor(reader);
  Abandon();
  return done;
}

void StreamedReplacement::Abandon() {
  made_.Remove();
  if (found_ >= 0) CloseDescriptor(found_);
  found_ = -1;
  place_ = FilePlace();
  gathered_ = std::string();
  hold_.reset();
}

// Where the file cannot be replaced whole: over a regular file in place,
// all or nothing (WriteWholeInPlace, which may refuse), to a pipe or a
// device as they come. A file created here that fails is removed.
Replacement StreamedReplacement::WriteAtPlace() {
  const bool create = found_ < 0;
  const int fd = create ? OpenAtRetrying(place_.Directory(), place_.Name().c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY)
                        : ReopenForWriting(found_, place_, old_);
  if (fd < 0) return Replacement{.error = errno};
  struct stat status {};
  int error = fstat(fd, &status) == 0 ? BlockAgain(fd, status) : errno;
  if (error == 0 && S_ISREG(status.st_mode)) {
    const InPlaceWrite written = WriteWholeInPlace(fd, gathered_);
    if (written.error != 0 && create) unlinkat(place_.Directory(), place_.Name().c_str(), 0);
    return Replacement{.error = written.error, .inPlace = written.refusal};
  }
  if (error == 0) {
    // A pipe or a device takes the bytes as they come.
    const bool stream = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    const SignalHold hold = SignalHold::Pipe(stream);
    const WriteResult result = WriteWhole(fd, gathered_, stream ? kFileWrites : kDeviceWrites);
    if (!result.complete) error = WriteError(result.error, /*device=*/!stream);
  }
  const int closeError = CloseDescriptor(fd);
  if (error == 0) error = closeError;
  if (error != 0 && create) unlinkat(place_.Directory(), place_.Name().c_str(), 0);
  return Replacement{.error = error};
}

}  // namespace dictumix
