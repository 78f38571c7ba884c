#ifndef DICTUMIX_RUNTIME_FILES_STREAMED_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILES_STREAMED_REPLACEMENT_H_

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/new_file.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

class SignalHold;

// The replacement of the file at a name by bytes that come in pieces, so
// that a file of any size is replaced in flat memory. Begin walks the name
// under the shared-directory rule (OpenFollowingSafely) to the file's
// place and makes the new file there (NewFile: the old file's permission
// bits, owner and group; a symbolic link kept, its target replaced; a
// missing name given the permission bits a created file gets under the
// umask and the owner and group the system gives it); Add writes each
// piece to it as it comes; only Finish renames it over the old file. Every
// step after the walk works on the place's directory descriptor, so
// nothing is made or written outside it, whatever is swapped on the way.
// Where a file cannot be replaced whole (no new file allowed in the
// directory, other hard links to the file, a FIFO or a device, or the
// rename refused at the end), the bytes are gathered (read back from the
// new file, for a refused rename) and Finish writes them over the old ones
// all or nothing (WriteWholeInPlace, which refuses bytes shorter than the
// old ones and a file it cannot read), or to a pipe or device as they come
// (a FIFO without a reader fails after a short wait, ENXIO), the very file
// the walk judged: those cases take memory for the whole file. A
// failure anywhere, Abandon or the end of the object without Finish leaves
// the old file as it was and no new file (none made at a name that reached
// no file). While a new file exists, the signals that end a run from
// outside are held back; one that comes meanwhile has the new file removed
// at the next Add or at Finish, and then takes effect.
class StreamedReplacement {
 public:
  StreamedReplacement();
  // Abandons what is begun and not finished.
  ~StreamedReplacement();
  StreamedReplacement(const StreamedReplacement&) = delete;
  StreamedReplacement& operator=(const StreamedReplacement&) = delete;

  // Begins replacing the file at `path`: refused when the shared-directory
  // rule refuses the name, an error value when the way fails or the new
  // file could not be given the old one's permission bits; nothing changed
  // either way.
  Replacement Begin(const std::string& path);
  // Adds `bytes` to the new contents: 0, or the error value of the write
  // (EINTR for an ending signal that came), the replacement abandoned.
  int Add(std::string_view bytes);
  // Puts the new contents in the file's place; on a failure nothing has
  // changed and no new file is left.
  Replacement Finish();
  // Takes back what is begun: the new file removed, the gathered bytes let go.
  void Abandon();

 private:
  // Writes the gathered bytes to the file the walk found (or creates it).
  Replacement WriteAtPlace();

  NewFile made_;                      // the new file; not made while gathering
  FilePlace place_;                   // where the walk led; not reached when nothing is begun
  int found_ = -1;                    // the file found there (O_PATH), or -1 for none
  struct stat old_ {};                // its status, or what a created file gets
  std::unique_ptr<SignalHold> hold_;  // the ending signals held back while a new file exists
  std::string gathered_;              // the bytes, where no new file takes them
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_STREAMED_REPLACEMENT_H_
