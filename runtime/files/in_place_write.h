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

// Puts `bytes` over the whole of the regular file `fd` in place (for a file
// that cannot be replaced by a new one), all or nothing: a failed write or
// close, or an ending signal that came, puts the old bytes back. Refused,
// nothing written: contents shorter than the old ones (a kill before the
// cut would leave the old end behind them) and a descriptor not open for
// reading (the old bytes could not be put back). Closes `fd`.
InPlaceWrite WriteWholeInPlace(int fd, std::string_view bytes);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_IN_PLACE_WRITE_H_
