#ifndef DICTUMIX_RUNTIME_LINES_STOP_BYTE_SEARCH_H_
#define DICTUMIX_RUNTIME_LINES_STOP_BYTE_SEARCH_H_

#include <span>
#include <string_view>

namespace dictumix {

// The search for the bytes that stop a run of line bytes: CR (13), LF (10),
// NUL (0) and the end mark (26). Every other byte is taken as it is, so a
// line reader copies or skips the bytes before a stop whole and looks only
// at the stops.
//
// The search runs on the widest vector instructions the processor has up to
// AVX2, chosen once, at the first search; UseInstructionSet picks another
// for tests and benchmarks. (SSE2 alone, with no choice at run time, was measured: a run
// over the last record of a 100 MB file took 2 to 9 per cent longer, at
// 0.30 instructions a byte against 0.15. A 64-byte AVX-512 form was
// measured: faster on long runs without a stop, slower on quote-file
// lines, which is what a run reads. A line reader taking the stops of 64
// bytes at a time from one mask was measured too: faster on lines of about
// 10 bytes, slower on lines of 64 bytes and more.) Every form reads
// [begin, end) only, never a byte outside it, and gives the same answer for
// the same bytes.

// The instruction sets a search can run on, narrowest first.
enum class InstructionSet {
  kScalar,    // one byte at a time, on every processor
  kSse2,      // 16 bytes a step (x86-64)
  kAvx2,      // 32 bytes a step (x86-64 with AVX2)
};

// The first stop byte in [begin, end), or `end` when there is none.
const char* FindStopByte(const char* begin, const char* end) noexcept;

// The instruction sets this machine runs, narrowest first; kScalar is always
// among them.
std::span<const InstructionSet> AvailableInstructionSets() noexcept;

// The instruction set FindStopByte runs on: the last of
// AvailableInstructionSets(), unless UseInstructionSet chose another.
InstructionSet ChosenInstructionSet() noexcept;

// Makes FindStopByte, and so every line reader, run on `set`, which must be
// one of AvailableInstructionSets(), from now on: for tests and benchmarks
// that compare the sets. Not to be called while another thread searches.
void UseInstructionSet(InstructionSet set) noexcept;

// The set's short name ("scalar", "sse2", "avx2").
std::string_view NameOf(InstructionSet set) noexcept;

}

#endif
