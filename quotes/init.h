#ifndef DICTUMIX_QUOTES_INIT_H_
#define DICTUMIX_QUOTES_INIT_H_

#include <optional>
#include <string>
#include <vector>

#include "quotes/program.h"

namespace dictumix::quotes {

// What `init` was asked to make.
struct InitRequest {
  std::string directory;             // DIR, created when missing
  std::optional<std::string> group;  // --group GROUP: a rotation shared by its members
  std::vector<std::string> from;     // --from FILE...: fortune files for the quote file
};

// Makes a ready set-up in the directory: dictumix.cfg (the example's),
// quotes.txt (imported from the fortune files, or the example's
// quotations), quote1.num at 1 and both display files, empty. A directory
// that already holds any of these five is left alone. With a group, the
// directory becomes 2775 of the group, the counter and the display files
// 0664 of it and the configuration and the quote file 0644, so that every
// member's run may write what a run writes; without one, the files get
// the modes the umask gives.
//
// The directory's name is walked under the run's shared-directory rule (a
// link planted by another user on the way is refused), and a directory of
// another user than the caller or root is refused. Every file is created
// new in the directory's descriptor (unnamed until it is whole, where the
// file system allows, then linked in, never over a name; else O_EXCL, no
// link followed) and given its group and mode on its own descriptor, so
// nothing planted in the directory is written through and init stopped
// in a long import leaves no part of the quote file. Prints what it made and the line for
// a logon script; on a failure it says why and takes back whatever it made.
// Exit status 0, or 1 when nothing was made.
int RunInit(const InitRequest& request, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_INIT_H_
