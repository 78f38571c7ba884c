#ifndef DICTUMIX_RUNTIME_FILES_FILE_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILES_FILE_REPLACEMENT_H_

#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/in_place_write.h"
#include "runtime/files/overwrite.h"

namespace dictumix {

// Putting new contents in a file's place as a whole. A regular file is
// replaced: a new file in its directory (the target's, for a symbolic
// link, which stays a link), given the old file's permission bits, owner
// and group as far as the run may set them, written and renamed over it,
// so a reader sees the old contents or the new ones and nothing between.
// The new file has no name until it is put in place (O_TMPFILE, where the
// file system allows), and then the name .dictumix-XXXXXX only until the
// rename: no new file outlives a replacement, but for a SIGKILL between
// the two, which leaves one. Where a file cannot be replaced whole (no new
// file allowed in the directory, other hard links to the file, the rename
// refused) the bytes are written over the old ones in one write and the
// file cut to them; such a write that fails, or that the file-size limit
// would cut, leaves the old contents (Overwrite). A pipe or a device is
// written to.

// What became of a replacement.
struct Replacement {
  int error = 0;          // 0 when done; else the errno value (a write taken in part: ENOSPC, EIO for a device)
  bool refused = false;   // the shared-directory rule refuses the name now; nothing was changed
  InPlaceRefusal inPlace = InPlaceRefusal::kNone;  // a write in place refused (WriteWholeInPlace); nothing was changed
};

// The replacement of one regular file open for writing, in two steps, so
// that several files change together or not at all: Prepare makes and
// writes the new file beside the old one (nothing a reader sees changes
// yet), Commit puts it in place, Abandon takes everything back. Where the
// file cannot be replaced whole (other hard links to it, no new file
// allowed in its directory), Prepare writes the bytes over the old ones in
// place without cutting the file, and Abandon writes the old bytes back
// (Overwrite, where the descriptor is open for reading too). The caller
// holds back the signals that end the run (SignalHold::Ending) from Prepare
// to Commit or Abandon, so no temporary file outlives the run but for a
// SIGKILL. A replacement neither committed nor abandoned is abandoned when
// it goes.
struct NewFile;

class PendingReplacement {
 public:
  // Nothing prepared.
  PendingReplacement();
  // Abandons what is prepared and not committed.
  ~PendingReplacement();
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Prepares putting `bytes` (which must outlive the replacement) in the
  // place of the regular file open for writing as `fd` under the name
  // `path`. The name is followed again under the shared-directory rule
  // (FollowLastStep): a link planted since the opening is refused, nothing
  // done. On a failure nothing has changed.
  Replacement Prepare(const std::string& path, int fd, std::string_view bytes);
  // Puts the prepared bytes in place: renames the new file over the old one
  // (written over in place instead where the rename is refused), or cuts the
  // file written over in place to their length. 0, or the error value.
  int Commit();
  // Takes back what Prepare did: removes the new file, or writes the old
  // bytes back over a file written in place.
  void Abandon();

 private:
  std::unique_ptr<NewFile> made_;  // the new file, written; none when the bytes went in place
  std::string target_;     // the file it takes the place of
  int fd_ = -1;            // the old file, open for writing; -1 when nothing is prepared
  std::string_view bytes_;
  Overwrite inPlace_;      // the bytes written over the old ones, when no new file is made
};

// The replacement of the file at a name by bytes that come in pieces, so
// that a file of any size is replaced in flat memory. Begin looks at the
// name under the shared-directory rule and makes the new file beside the
// old one as PendingReplacement does (the old file's permission bits,
// owner and group; a symbolic link kept, its target replaced; a missing
// name given the permission bits a created file gets under the umask and
// the owner and group the system gives it; unnamed where the file system
// allows, else .dictumix-XXXXXX); Add writes each piece to it as it comes;
// only Finish puts it in place. Where a file cannot be replaced whole (no
// new file allowed in the directory, other hard links to the file, a FIFO
// or a device, or the rename refused at the end), the bytes are gathered
// (read back from the new file, for a refused rename) and Finish writes
// them over the old ones all or nothing (WriteWholeInPlace, which refuses
// bytes shorter than the old ones and a file it cannot read), or to a pipe
// or device as they come (a FIFO without a reader fails after a short
// wait, ENXIO): those cases take memory for the whole file. The file is
// opened only for that. A look at the name that fails (other than for a
// missing file) fails Begin. A failure anywhere, Abandon or the end of the
// object without Finish leaves the old file as it was and no new file
// (none made at a name that reached no file). While a new file exists,
// the signals that end a run from outside are held back; one that comes
// meanwhile has the new file removed at the next Add or at Finish, and
// then takes effect.
struct NameLook;
class SignalHold;

class StreamedReplacement {
 public:
  // Nothing begun.
  StreamedReplacement();
  // Abandons what is begun and not finished.
  ~StreamedReplacement();
  StreamedReplacement(const StreamedReplacement&) = delete;
  StreamedReplacement& operator=(const StreamedReplacement&) = delete;

  // Begins replacing the file at `path`: refused when the shared-directory
  // rule refuses the name, an error value when a look at the name failed or
  // the new file could not be given the old one's permission bits; nothing
  // changed either way.
  Replacement Begin(const std::string& path);
  // Adds `bytes` to the new contents: 0, or the error value of the write
  // (EINTR for an ending signal that came), the replacement abandoned.
  int Add(std::string_view bytes);
  // Puts the new contents in the file's place (the name followed again, a
  // link planted since Begin refused); on a failure nothing has changed and
  // no new file is left.
  Replacement Finish();
  // Takes back what is begun: the new file removed, the gathered bytes let go.
  void Abandon();

 private:
  std::unique_ptr<NewFile> made_;     // the new file; none while gathering
  std::unique_ptr<NameLook> look_;    // what the name led to at Begin; none when nothing is begun
  std::unique_ptr<SignalHold> hold_;  // the ending signals held back while a new file exists
  std::string path_;                  // the name given to Begin
  std::string gathered_;              // the bytes, where no new file takes them
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_FILE_REPLACEMENT_H_
