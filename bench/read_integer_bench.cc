// ReadInteger on the counter file, in the program's own number form and in
// the forms a person types by hand.

#include <benchmark/benchmark.h>

#include <string_view>

#include "bench/bench_files.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"

namespace dictumix::bench {
namespace {

// Reads the first number of a file holding `content`, again and again.
void BM_ReadInteger(benchmark::State& state, std::string_view content) {
  BenchDirectory directory;
  const Text name = directory.WriteFile("quote1.num", content);
  try {
    SequentialFiles files;
    files.OpenInput(name, 1);
    for (auto _ : state) {
      files.Rewind(1);
      bool digit = false;
      benchmark::DoNotOptimize(files.ReadInteger(1, digit));
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_ReadInteger, program_form, std::string_view(" 32766 \r\n"));
BENCHMARK_CAPTURE(BM_ReadInteger, digit_only, std::string_view("1"));
BENCHMARK_CAPTURE(BM_ReadInteger, negative, std::string_view("-4\r\n"));
BENCHMARK_CAPTURE(BM_ReadInteger, fraction, std::string_view("3.5\r\n"));
BENCHMARK_CAPTURE(BM_ReadInteger, exponent, std::string_view("3.2766E4\r\n"));
BENCHMARK_CAPTURE(BM_ReadInteger, leading_blanks,
                  std::string_view("                                7 \r\n"));

// Opening the counter file and reading it once, as a run does.
void BM_OpenAndReadCounter(benchmark::State& state) {
  BenchDirectory directory;
  const Text name = directory.WriteFile("quote1.num", " 7 \r\n");
  try {
    for (auto _ : state) {
      SequentialFiles files;
      files.OpenInput(name, 5);
      bool digit = false;
      benchmark::DoNotOptimize(files.ReadInteger(5, digit));
      files.Close(5);
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_OpenAndReadCounter);

}  // namespace
}  // namespace dictumix::bench
