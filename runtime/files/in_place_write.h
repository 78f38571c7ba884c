#ifndef DICTUMIX_RUNTIME_FILES_IN_PLACE_WRITE_H_
#define DICTUMIX_RUNTIME_FILES_IN_PLACE_WRITE_H_

#include <string_view>

namespace dictumix {

// Why a file's new contents were not written over it in place.
enum class InPlaceRefusal {
  kNone,
  kShorter,     // they are shorter than the old contents
  kUnreadable,  // the old contents cannot be read back
};

// What became of a write in place: 0 and kNone when done; else the file
// holds exactly what it held before.
struct InPlaceWrite {
  int error = 0;  // the errno value of a failure (EINTR for an ending signal that came)
  InPlaceRefusal refusal = InPlaceRefusal::kNone;
};

// Puts `bytes` over the whole of the regular file `fd` in place, for a file
// that cannot be replaced by a new one (other hard links, no new file
// allowed beside it), all or nothing: the old contents are read first, the
// new ones written over them in one write (Overwrite), and a failure of that
// write or of the closing, or an ending signal (held back meanwhile) that
// came, writes the old bytes back and cuts the file to its old length. New
// contents shorter than the old ones are refused, nothing written: the file
// would end where they end only after a cut, and a kill between the write
// and the cut would leave the old end behind them; so is a descriptor not
// open for reading, which cannot give the old bytes back. Closes `fd`.
InPlaceWrite WriteWholeInPlace(int fd, std::string_view bytes);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_IN_PLACE_WRITE_H_
