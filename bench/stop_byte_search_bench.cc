// The stop-byte search at each instruction set the machine has: a run of
// line bytes with no stop in it (the cost per byte), quote-file lines
// searched stop after stop as a line reader does (the cost per line), and
// the C library's memchr (one byte) and strcspn (the stops, up to a NUL)
// over the same bytes as references.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_files.h"
#include "runtime/lines/stop_byte_search.h"

namespace dictumix::bench {
namespace {

// A block of a file as the reader fills it.
constexpr std::size_t kBlock = 65536;

// `size` bytes of quotation text without a stop.
std::string Run(std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += SampleRecord(300);
  bytes.resize(size);
  return bytes;
}

// A block of quotation records of `length` bytes, each ending in CR LF.
std::string Lines(int length) {
  const std::string record = SampleRecord(length) + "\r\n";
  std::string bytes;
  while (bytes.size() + record.size() <= kBlock) bytes += record;
  return bytes;
}

// One search of a run of `size` bytes with no stop.
void SearchRun(benchmark::State& state, InstructionSet set, std::size_t size) {
  UseInstructionSet(set);
  const std::string bytes = Run(size);
  for (auto _ : state) {
    const char* begin = bytes.data();
    benchmark::DoNotOptimize(begin);
    benchmark::DoNotOptimize(FindStopByte(begin, begin + bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  UseInstructionSet(AvailableInstructionSets().back());
}

// Every stop of a block of lines, from each stop to the end of the block.
void SearchLines(benchmark::State& state, InstructionSet set, int length) {
  UseInstructionSet(set);
  const std::string bytes = Lines(length);
  const char* const end = bytes.data() + bytes.size();
  std::int64_t stops = 0;
  for (auto _ : state) {
    for (const char* from = bytes.data();; ++from) {
      from = FindStopByte(from, end);
      if (from == end) break;
      ++stops;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["stops"] = benchmark::Counter(static_cast<double>(stops), benchmark::Counter::kIsRate);
  UseInstructionSet(AvailableInstructionSets().back());
}

// memchr for CR over the same run, the cost of a search for one byte.
void MemchrRun(benchmark::State& state, std::size_t size) {
  const std::string bytes = Run(size);
  for (auto _ : state) {
    const char* begin = bytes.data();
    benchmark::DoNotOptimize(begin);
    benchmark::DoNotOptimize(std::memchr(begin, '\r', bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// strcspn for CR, LF and 26 over the same run, ended by its NUL: the library
// form of the search, which needs a NUL after every block.
void StrcspnRun(benchmark::State& state, std::size_t size) {
  const std::string bytes = Run(size);
  for (auto _ : state) {
    const char* begin = bytes.c_str();
    benchmark::DoNotOptimize(begin);
    benchmark::DoNotOptimize(std::strcspn(begin, "\r\n\x1a"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

[[maybe_unused]] const bool registered = [] {
  for (InstructionSet set : AvailableInstructionSets()) {
    const std::string name(NameOf(set));
    benchmark::RegisterBenchmark(("BM_StopByteSearchRun64KiB/" + name).c_str(), SearchRun, set, kBlock);
    benchmark::RegisterBenchmark(("BM_StopByteSearchRun80/" + name).c_str(), SearchRun, set, std::size_t{80});
    benchmark::RegisterBenchmark(("BM_StopByteSearchLines80/" + name).c_str(), SearchLines, set, 78);
    benchmark::RegisterBenchmark(("BM_StopByteSearchLines300/" + name).c_str(), SearchLines, set, 298);
  }
  benchmark::RegisterBenchmark("BM_MemchrRun64KiB", MemchrRun, kBlock);
  benchmark::RegisterBenchmark("BM_StrcspnRun64KiB", StrcspnRun, kBlock);
  return true;
}();

}  // namespace
}  // namespace dictumix::bench
