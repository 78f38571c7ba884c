#include "inputs/configuration.h"

#include "inputs/counter_lock.h"
#include "inputs/rotation_counter.h"

namespace dictumix {

namespace {

// The configuration lines the run reads; the rest of the file is never read.
constexpr std::int16_t kConfigLineCount = 10;

}  // namespace

void ReadConfiguration(RunState& state) {
  SequentialFiles& files = state.Files;
  state.ConfigFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(state.ConfigName, state.ConfigFile);
  // Ten rounds whatever the file holds, asking for its end before every read,
  // so a short file leaves the later lines empty and a long one is never read
  // beyond its tenth line.
  for (state.LoopIndex = 1; state.LoopIndex <= kConfigLineCount; ++state.LoopIndex) {
    if (!files.AtEnd(state.ConfigFile)) {
      state.ConfigLines[static_cast<std::size_t>(state.LoopIndex)] = files.ReadLine(state.ConfigFile);
    }
  }
  state.AnsiName = state.ConfigLines[3];
  state.PlainName = state.ConfigLines[4];
  state.QuoteName = state.ConfigLines[5];
  state.PreFrameLine = state.ConfigLines[6];
  state.PostFrameLine = state.ConfigLines[7];
  state.Subtitle = state.ConfigLines[8];
  // The configuration file stays open: the end of the run closes it, and
  // while it is open no display file can be opened over it.
}

void OpenRunFiles(RunState& state) {
  SequentialFiles& files = state.Files;
  // Each number is taken right before its own open, so a failed open leaves
  // no gap and a normal run numbers the files 2, 3, 4 and 5.
  // The display files gather the bulletin and are replaced whole at the
  // regular end of the run only; every failure end leaves them as they
  // were.
  state.AnsiFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenGathered(state.AnsiName, state.AnsiFile);
  state.PlainFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenGathered(state.PlainName, state.PlainFile);
  state.QuoteFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(state.QuoteName, state.QuoteFile);
  // From here until the selection has stored the next counter (or the end
  // hooks have closed every file, after a failure), this run alone reads
  // and rewrites the counter; a concurrent run waits here.
  LockCounterFile(state);
  state.CounterFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenInput(Text(kCounterFileName), state.CounterFile);
}

}  // namespace dictumix
