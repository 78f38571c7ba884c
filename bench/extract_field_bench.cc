// ExtractField: a run takes field 7 and then fields 1 to 6 of one record,
// each call walking the record from its start.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_files.h"
#include "inputs/quote_record.h"

namespace dictumix::bench {
namespace {

const Text& Delimiter() {
  static const Text delimiter = Text::FromByte(kFieldDelimiter);
  return delimiter;
}

// The seven calls of one run, on a record of `state.range(0)` bytes; the
// bytes counter counts each record once.
void BM_ExtractFieldsOfRun(benchmark::State& state) {
  const Text record(SampleRecord(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractField(record, Delimiter(), kAttributionField));
    for (int n = 1; n <= 6; ++n) benchmark::DoNotOptimize(ExtractField(record, Delimiter(), n));
  }
  state.SetBytesProcessed(state.iterations() * record.Length());
}
BENCHMARK(BM_ExtractFieldsOfRun)->Arg(80)->Arg(400)->Arg(Text::kMaxLength - 1);

// One field of a record with no delimiter at all: the whole record is walked.
void BM_ExtractFieldNoDelimiter(benchmark::State& state) {
  const Text record = Text::Repeat(static_cast<int>(state.range(0)), 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractField(record, Delimiter(), kAttributionField));
  }
  state.SetBytesProcessed(state.iterations() * record.Length());
}
BENCHMARK(BM_ExtractFieldNoDelimiter)->Arg(80)->Arg(Text::kMaxLength - 1);

// A record made only of delimiters: every byte counts towards the field.
void BM_ExtractFieldAllDelimiters(benchmark::State& state) {
  const Text record = Text::Repeat(static_cast<int>(state.range(0)), kFieldDelimiter);
  for (auto _ : state) {
    for (int n = 1; n <= kAttributionField; ++n) {
      benchmark::DoNotOptimize(ExtractField(record, Delimiter(), n));
    }
  }
  state.SetItemsProcessed(state.iterations() * kAttributionField);
}
BENCHMARK(BM_ExtractFieldAllDelimiters)->Arg(6)->Arg(Text::kMaxLength);

}  // namespace
}  // namespace dictumix::bench
