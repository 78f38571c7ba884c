#include "runtime/lines/stop_byte_search.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define DICTUMIX_X86_SEARCH 1
#include <immintrin.h>
// glibc's header is C that only GCC takes in C++ (it uses _Bool); clang
// builds (the fuzz targets) ask the processor through the compiler instead.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif
#endif

namespace dictumix {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndMark = 26;  // also the highest stop byte

constexpr std::array<bool, 256> StopTable() {
  std::array<bool, 256> stops{};
  stops[0] = true;
  stops[kLineFeed] = true;
  stops[kCarriageReturn] = true;
  stops[kEndMark] = true;
  return stops;
}
constexpr std::array<bool, 256> kStops = StopTable();

const char* FindScalar(const char* p, const char* end) noexcept {
  for (; p != end; ++p) {
    if (kStops[static_cast<unsigned char>(*p)]) return p;
  }
  return end;
}

#if defined(DICTUMIX_X86_SEARCH)

// True when the processor and the system run AVX2. The C library has asked
// the processor before the program starts; asking again (cpuid, as
// __builtin_cpu_init does) cost 20 to 40 microseconds a run in a virtual
// machine, where every cpuid traps.
bool HasAvx2() noexcept {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#endif
}

// Each vector form first asks of a block of four vectors whether any byte
// is at most 26, from the bytewise minimum of the four: text seldom has
// such a byte, so most blocks cost one test. Only a block that has one is
// searched for the stops themselves.

// Bit i is set when byte i is a stop.
inline std::uint32_t StopsSse2(__m128i x) {
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()), _mm_cmpeq_epi8(x, _mm_set1_epi8(kLineFeed))),
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(kCarriageReturn)), _mm_cmpeq_epi8(x, _mm_set1_epi8(kEndMark))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
}

inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

const char* FindSse2(const char* begin, const char* end) noexcept {
  const char* p = begin;
  const __m128i highest = _mm_set1_epi8(kEndMark);
  const __m128i zero = _mm_setzero_si128();
  for (auto blocks = (end - p) / 64; blocks > 0; --blocks) {
    const __m128i a = Load16(p);
    const __m128i b = Load16(p + 16);
    const __m128i c = Load16(p + 32);
    const __m128i d = Load16(p + 48);
    const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    // Saturating subtraction leaves 0 exactly where a byte is at most 26.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(least, highest), zero)) != 0) {
      const std::uint64_t stops = std::uint64_t{StopsSse2(a)} | std::uint64_t{StopsSse2(b)} << 16 |
                                  std::uint64_t{StopsSse2(c)} << 32 | std::uint64_t{StopsSse2(d)} << 48;
      if (stops != 0) return p + std::countr_zero(stops);
    }
    p += 64;
  }
  while (end - p >= 16) {
    const std::uint32_t stops = StopsSse2(Load16(p));
    if (stops != 0) return p + std::countr_zero(stops);
    p += 16;
  }
  if (p == end) return end;
  if (end - begin < 16) return FindScalar(p, end);
  // The last 16 bytes, overlapping those already searched, which are dropped.
  const char* const last = end - 16;
  const std::uint32_t stops = StopsSse2(Load16(last)) >> (p - last);
  return stops != 0 ? p + std::countr_zero(stops) : end;
}

// The stops among 32 bytes. A byte's low half picks, in each 16-byte lane,
// the stop that has that low half (0, 10 or 13), or 0 where none has; a
// byte with its top bit set picks 0. So a byte equals its pick exactly when
// it is NUL, LF or CR; 26 shares its low half with LF and is compared alone.
__attribute__((target("avx2"))) inline std::uint32_t StopsAvx2(__m256i x) {
  const __m256i byLowHalf =
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLineFeed, 0, 0, kCarriageReturn, 0, 0,  //
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLineFeed, 0, 0, kCarriageReturn, 0, 0);
  const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_shuffle_epi8(byLowHalf, x)),
                                        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kEndMark)));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(stops));
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) const char* FindAvx2(const char* begin, const char* end) noexcept {
  if (end - begin < 32) return FindSse2(begin, end);
  // Most lines of a quote file end within 64 bytes of their start, where a
  // line reader's search starts: those two vectors are searched one at a
  // time, each costing one step.
  const char* p = begin;
  std::uint32_t near = StopsAvx2(Load32(p));
  if (near != 0) return p + std::countr_zero(near);
  p += 32;
  if (end - p >= 32) {
    near = StopsAvx2(Load32(p));
    if (near != 0) return p + std::countr_zero(near);
    p += 32;
  }
  const __m256i highest = _mm256_set1_epi8(kEndMark);
  for (auto blocks = (end - p) / 128; blocks > 0; --blocks) {
    const __m256i a = Load32(p);
    const __m256i b = Load32(p + 32);
    const __m256i c = Load32(p + 64);
    const __m256i d = Load32(p + 96);
    const __m256i least = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
    // min(x, 26) == x exactly where x is at most 26.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(least, highest), least)) != 0) {
      const std::uint64_t first = std::uint64_t{StopsAvx2(a)} | std::uint64_t{StopsAvx2(b)} << 32;
      if (first != 0) return p + std::countr_zero(first);
      const std::uint64_t second = std::uint64_t{StopsAvx2(c)} | std::uint64_t{StopsAvx2(d)} << 32;
      if (second != 0) return p + 64 + std::countr_zero(second);
    }
    p += 128;
  }
  while (end - p >= 32) {
    const std::uint32_t stops = StopsAvx2(Load32(p));
    if (stops != 0) return p + std::countr_zero(stops);
    p += 32;
  }
  if (p == end) return end;
  // The last 32 bytes, overlapping those already searched, which are dropped.
  const char* const last = end - 32;
  const std::uint32_t stops = StopsAvx2(Load32(last)) >> (p - last);
  return stops != 0 ? p + std::countr_zero(stops) : end;
}

#endif

using Search = const char* (*)(const char*, const char*) noexcept;

Search SearchOn(InstructionSet set) noexcept {
  switch (set) {
#if defined(DICTUMIX_X86_SEARCH)
    case InstructionSet::kSse2:
      return &FindSse2;
    case InstructionSet::kAvx2:
      return &FindAvx2;
#endif
    default:
      return &FindScalar;
  }
}

struct Machine {
  std::array<InstructionSet, 3> sets{};
  std::size_t count = 0;
};

Machine Detect() noexcept {
  Machine machine;
  machine.sets[machine.count++] = InstructionSet::kScalar;
#if defined(DICTUMIX_X86_SEARCH)
  machine.sets[machine.count++] = InstructionSet::kSse2;
  if (HasAvx2()) machine.sets[machine.count++] = InstructionSet::kAvx2;
#endif
  return machine;
}

const Machine& TheMachine() noexcept {
  static const Machine machine = Detect();
  return machine;
}

// At first, one that chooses the form for the machine and puts it here.
const char* ChooseAndFind(const char* begin, const char* end) noexcept;
constinit std::atomic<Search> chosenSearch{&ChooseAndFind};
// -1 until UseInstructionSet is called.
constinit std::atomic<int> usedSet{-1};

const char* ChooseAndFind(const char* begin, const char* end) noexcept {
  UseInstructionSet(ChosenInstructionSet());
  return FindStopByte(begin, end);
}

}

const char* FindStopByte(const char* begin, const char* end) noexcept {
  return chosenSearch.load(std::memory_order_relaxed)(begin, end);
}

std::span<const InstructionSet> AvailableInstructionSets() noexcept {
  const Machine& machine = TheMachine();
  return {machine.sets.data(), machine.count};
}

InstructionSet ChosenInstructionSet() noexcept {
  const int used = usedSet.load(std::memory_order_relaxed);
  return used < 0 ? AvailableInstructionSets().back() : static_cast<InstructionSet>(used);
}

void UseInstructionSet(InstructionSet set) noexcept {
  chosenSearch.store(SearchOn(set), std::memory_order_relaxed);
  usedSet.store(static_cast<int>(set), std::memory_order_relaxed);
}

std::string_view NameOf(InstructionSet set) noexcept {
  switch (set) {
    case InstructionSet::kScalar:
      return "scalar";
    case InstructionSet::kSse2:
      return "sse2";
    case InstructionSet::kAvx2:
      return "avx2";
  }
  return "unknown";
}

}
