#ifndef DICTUMIX_RUNTIME_BASE_SHOWN_BYTES_H_
#define DICTUMIX_RUNTIME_BASE_SHOWN_BYTES_H_

#include <string>
#include <string_view>

namespace dictumix {

// Appends `bytes` to `out` as a terminal may show them without being driven
// by them: printable ASCII and the UTF-8 of printable characters (U+00A0 and
// above) as they are; LF, CR and tab as \n, \r, \t; every other byte (the
// other control bytes, DEL, the UTF-8 of a C1 control, any byte that starts
// no well-formed UTF-8 sequence) as \xHH in upper-case hex.
void AppendShown(std::string& out, std::string_view bytes);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SHOWN_BYTES_H_
