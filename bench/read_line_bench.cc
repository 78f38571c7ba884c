// ReadLine and SkipLines throughput: a run passes over the quote file line
// by line up to the selected record and reads that one, so the cost per
// line and per byte of the line machine sets the cost of a run. The line
// machine is timed at each instruction set the stop-byte search runs on.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_files.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/stop_byte_search.h"

namespace dictumix::bench {
namespace {

// A file of `lines` records of `length` bytes each, every one ending in CR LF.
std::string LinesFile(int lines, int length) {
  const std::string record = SampleRecord(length);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(lines) * (record.size() + 2));
  for (int i = 0; i < lines; ++i) {
    bytes += record;
    bytes += "\r\n";
  }
  return bytes;
}

// Reads line after line, starting again at the first line at the end of the
// file, as the rotation does.
void ReadLines(benchmark::State& state, int lines, int length) {
  BenchDirectory directory;
  const Text name = directory.WriteFile("quotes.txt", LinesFile(lines, length));
  std::int64_t bytes = 0;
  std::int64_t count = 0;
  try {
    SequentialFiles files;
    files.OpenInput(name, 1);
    for (auto _ : state) {
      if (files.AtEnd(1)) files.Rewind(1);
      Text line;
      files.ReadLine(1, line);
      bytes += line.Length() + 2;
      ++count;
      benchmark::DoNotOptimize(line);
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(count);
}

// Lines of a typical quotation record: about 80 bytes.
void BM_ReadLineShort(benchmark::State& state) { ReadLines(state, 4096, 78); }
BENCHMARK(BM_ReadLineShort);

// Quotation records of a few hundred bytes.
void BM_ReadLineRecord(benchmark::State& state) { ReadLines(state, 1024, 300); }
BENCHMARK(BM_ReadLineRecord);

// The longest line ReadLine accepts: 32766 bytes.
void BM_ReadLineLongest(benchmark::State& state) { ReadLines(state, 8, Text::kMaxLength - 1); }
BENCHMARK(BM_ReadLineLongest);

// A whole 1,000-record quote file read from its start, as a run selecting
// the last record does: open, AtEnd and ReadLine per record, close.
void BM_ReadWholeQuoteFile(benchmark::State& state) {
  BenchDirectory directory;
  constexpr int kRecords = 1000;
  const std::string content = LinesFile(kRecords, 150);
  const Text name = directory.WriteFile("quotes.txt", content);
  try {
    for (auto _ : state) {
      SequentialFiles files;
      files.OpenInput(name, 1);
      Text line;
      for (int i = 0; i < kRecords && !files.AtEnd(1); ++i) files.ReadLine(1, line);
      benchmark::DoNotOptimize(line);
      files.Close(1);
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(BM_ReadWholeQuoteFile);

// Passes over a file of `lines` records of `length` bytes from its start to
// its end, as a run selecting the last record does, on `set`.
void SkipLines(benchmark::State& state, InstructionSet set, int lines, int length) {
  BenchDirectory directory;
  const std::string content = LinesFile(lines, length);
  const Text name = directory.WriteFile("quotes.txt", content);
  UseInstructionSet(set);
  try {
    SequentialFiles files;
    files.OpenInput(name, 1);
    for (auto _ : state) {
      files.Rewind(1);
      benchmark::DoNotOptimize(files.SkipLines(1, lines));
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  UseInstructionSet(AvailableInstructionSets().back());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
  state.SetItemsProcessed(state.iterations() * lines);
}

[[maybe_unused]] const bool registered = [] {
  for (InstructionSet set : AvailableInstructionSets()) {
    const std::string name(NameOf(set));
    benchmark::RegisterBenchmark(("BM_SkipLines10/" + name).c_str(), SkipLines, set, 20000, 9);
    benchmark::RegisterBenchmark(("BM_SkipLines78/" + name).c_str(), SkipLines, set, 4096, 78);
    benchmark::RegisterBenchmark(("BM_SkipLines3123/" + name).c_str(), SkipLines, set, 256, 3123);
  }
  return true;
}();

}  // namespace
}  // namespace dictumix::bench
