#ifndef DICTUMIX_QUOTES_ATTRIBUTION_SHORTENING_H_
#define DICTUMIX_QUOTES_ATTRIBUTION_SHORTENING_H_

#include <string>
#include <string_view>

namespace dictumix::quotes {

// Sets `out` to the attribution `attribution` shortened to kAttributionWidth:
// the most whole words from its start that fit, one blank between them.
// False when a word of it is longer than kAttributionWidth, so that it
// cannot be shortened at a word boundary. Meant for an attribution longer
// than kAttributionWidth; one that fits needs no shortening.
bool ShortenAttribution(std::string_view attribution, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_ATTRIBUTION_SHORTENING_H_
