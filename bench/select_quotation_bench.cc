// SelectQuotation: the cost of one run's selection for a counter and a
// quote file. Once the walk has met the end of the quote file it knows the
// number of records, so a counter far beyond the end costs about two passes
// over the file, not one pass per counted record.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/bench_files.h"
#include "driver/run_services.h"
#include "driver/run_state.h"
#include "inputs/rotation_counter.h"
#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"

namespace dictumix::bench {
namespace {

// A quote file of `records` records of about 120 bytes.
std::string QuoteFile(int records) {
  const std::string record = SampleRecord(120);
  std::string bytes;
  for (int i = 0; i < records; ++i) bytes += record + "\r\n";
  return bytes;
}

// Selects with the counter state.range(0) over state.range(1) records. The
// counter file is never written back, so every iteration starts alike.
void BM_SelectQuotation(benchmark::State& state) {
  BenchDirectory directory;
  const Text quotes = directory.WriteFile("quotes.txt", QuoteFile(static_cast<int>(state.range(1))));
  const Text counter =
      directory.WriteFile(kCounterFileName, std::to_string(state.range(0)) + "\r\n");
  // The selection rewrites the counter file in the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(std::string(counter.Bytes())).parent_path());
  ConsoleSetup setup;
  setup.OutputRedirected = true;
  try {
    for (auto _ : state) {
      RunServices services(setup);  // never ended, so nothing is written out
      RunState& run = services.State();
      SequentialFiles& files = services.Files();
      run.QuoteFile = 1;
      files.OpenInput(quotes, run.QuoteFile);
      run.CounterFile = 2;
      files.OpenInput(counter, run.CounterFile);
      SelectQuotation(run);
      benchmark::DoNotOptimize(run.QuoteRecord);
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_SelectQuotation)
    ->Args({1, 1})
    ->Args({32766, 1})
    ->Args({1, 36})
    ->Args({36, 36})
    ->Args({32766, 36})
    ->Args({32766, 32766});

}  // namespace
}  // namespace dictumix::bench
