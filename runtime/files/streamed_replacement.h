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

// The replacement of the file at a name by bytes that come in pieces, in
// flat memory: Begin walks the name under the shared-directory rule and
// makes the new file there (NewFile; a symbolic link kept, its target
// replaced), Add writes each piece, only Finish renames it over the old one.
// Where the file cannot be replaced whole (other hard links, no new file
// allowed, a FIFO or device, the rename refused) the bytes are gathered in
// memory and written in place (WriteWholeInPlace) or to the pipe or device.
// A failure, Abandon or the end without Finish leaves the old file and no
// new one. An ending signal that comes while a new file exists has it
// removed at the next Add or Finish, and then takes effect.
class StreamedReplacement {
 public:
  StreamedReplacement();
  ~StreamedReplacement();
  StreamedReplacement(const StreamedReplacement&) = delete;
  StreamedReplacement& operator=(const StreamedReplacement&) = delete;

  // Refused by the shared-directory rule, or an error value when the way
  // fails or the new file cannot take the old one's permission bits;
  // nothing changed either way.
  Replacement Begin(const std::string& path);
  // 0, or the error value of the write (EINTR for an ending signal that
  // came), the replacement abandoned.
  int Add(std::string_view bytes);
  // On a failure nothing has changed and no new file is left.
  Replacement Finish();
  // The new file removed, the gathered bytes let go.
  void Abandon();

 private:
  // Writes the gathered bytes to the file the walk found (or creates it).
  Replacement WriteAtPlace();

  NewFile made_;                      // not made while gathering
  FilePlace place_;                   // not reached when nothing is begun
  int found_ = -1;                    // the file found there (O_PATH), or -1 for none
  struct stat old_ {};                // its status, or what a created file gets
  std::unique_ptr<SignalHold> hold_;  // held while a new file exists
  std::string gathered_;              // where no new file takes the bytes
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_STREAMED_REPLACEMENT_H_
