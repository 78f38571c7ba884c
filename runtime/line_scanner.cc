#include "runtime/line_scanner.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dictumix {

namespace {

constexpr std::array<bool, 256> LineStops() {
  std::array<bool, 256> stops{};
  stops[line_byte::kCarriageReturn] = true;
  stops[line_byte::kLineFeed] = true;
  stops[0] = true;
  stops[line_byte::kEndMark] = true;
  return stops;
}
constexpr std::array<bool, 256> kLineStops = LineStops();

// A mask of the bytes among the 64 from `step` that may stop a line: bit i
// is set when step[i] is at most 26, the highest stop. Most text has no
// such byte, and then the mask is 0.
inline std::uint64_t SmallBytes(const char* step) {
#if defined(__SSE2__)
  const __m128i highestStop = _mm_set1_epi8(static_cast<char>(line_byte::kEndMark));
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 48));
  // Saturating subtraction leaves 0 exactly where a byte is small.
  const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(least, highestStop), zero)) == 0) return 0;
  const auto small = [&](__m128i lane) {
    const __m128i isSmall = _mm_cmpeq_epi8(_mm_subs_epu8(lane, highestStop), zero);
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(isSmall)));
  };
  return small(a) | small(b) << 16 | small(c) << 32 | small(d) << 48;
#else
  std::uint64_t small = 0;
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(step[i]) <= line_byte::kEndMark) small |= std::uint64_t{1} << i;
  }
  return small;
#endif
}

}  // namespace

const char* FindStopByte(const char* from, const char* end) {
  for (const char* step = from; step < end; step += 64) {
    for (std::uint64_t small = SmallBytes(step); small != 0; small &= small - 1) {
      const char* const candidate = step + std::countr_zero(small);
      if (candidate >= end) return end;
      if (kLineStops[static_cast<unsigned char>(*candidate)]) return candidate;
    }
  }
  return end;
}

}  // namespace dictumix
