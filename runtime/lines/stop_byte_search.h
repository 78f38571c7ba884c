#ifndef DICTUMIX_RUNTIME_LINES_STOP_BYTE_SEARCH_H_
#define DICTUMIX_RUNTIME_LINES_STOP_BYTE_SEARCH_H_

#include <span>
#include <string_view>

namespace dictumix {

// The search for CR, LF, NUL and the end mark 26, so a line reader takes
// the bytes between two stops whole. Every form reads [begin, end) only and
// gives the same answer; the widest up to AVX2 is chosen at the first
// search. (On the largest file a run can
// read, 17 MB, the C library's forms were measured: a memchr for each stop
// passed over its lines 1.3 times as slowly, about 0.2 ms a run, and strcspn
// over a block ended by a NUL took 0.4 ms more; both tripled a run's
// instructions. SSE2 alone took 2 to 9 per cent longer on a 100 MB file;
// AVX-512 was slower on quote-file lines.)

enum class InstructionSet {
  kScalar,    // one byte at a time, on every processor
  kSse2,      // 16 bytes a step (x86-64)
  kAvx2,      // 32 bytes a step (x86-64 with AVX2)
};

// `end` when there is none.
const char* FindStopByte(const char* begin, const char* end) noexcept;

// Narrowest first; kScalar is always among them.
std::span<const InstructionSet> AvailableInstructionSets() noexcept;

// The last available one, unless UseInstructionSet chose another.
InstructionSet ChosenInstructionSet() noexcept;

// For tests and benchmarks that compare the sets; `set` must be available.
// Not while another thread searches.
void UseInstructionSet(InstructionSet set) noexcept;

// "scalar", "sse2", "avx2".
std::string_view NameOf(InstructionSet set) noexcept;

}

#endif
