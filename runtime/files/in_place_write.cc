#include "runtime/files/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"
#include "runtime/files/overwrite.h"

namespace dictumix {

namespace {

// Decided before anything is written.
InPlaceWrite Refused(int fd, std::size_t size) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return InPlaceWrite{.error = errno};
  if ((flags & O_ACCMODE) != O_RDWR) return InPlaceWrite{.refusal = InPlaceRefusal::kUnreadable};
  struct stat status {};
  if (fstat(fd, &status) != 0) return InPlaceWrite{.error = errno};
  if (static_cast<off_t>(size) < status.st_size) return InPlaceWrite{.refusal = InPlaceRefusal::kShorter};
  return InPlaceWrite{};
}

}  // namespace

InPlaceWrite WriteWholeInPlace(int fd, std::string_view bytes) {
  InPlaceWrite done = Refused(fd, bytes.size());
  if (done.error != 0 || done.refusal != InPlaceRefusal::kNone) {
    CloseDescriptor(fd);
    return done;
  }
  const SignalHold hold = SignalHold::Ending();
  Overwrite overwrite;
  // The new contents cover the old ones whole, so the write alone makes the
  // file what it is to be: no cut follows it.
  done.error = overwrite.Write(fd, 0, bytes);
  if (done.error == 0 && SignalHold::EndingSignalWaits()) done.error = EINTR;
  if (done.error == 0) {
    // The closing of a copy reports what the closing of the file would
    // (a write-back that failed), while the file is still open to be put
    // back; the last closing then has nothing left to report.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    done.error = copy < 0 ? errno : CloseDescriptor(copy);
  }
  if (done.error != 0) overwrite.Undo();
  CloseDescriptor(fd);
  return done;
}

}  // namespace dictumix
