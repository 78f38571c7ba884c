// The console model drawing one bulletin as the line writer does: clear the
// screen, set the frame colours, then thirteen 79-byte box lines, the four
// whole lines written at once and the nine framed lines in three segments
// with a colour change around the inner part.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::bench {
namespace {

constexpr int kLineWidth = 79;
constexpr int kWholeLines = 4;    // top border, header, separator, bottom border
constexpr int kFramedLines = 9;   // title, subtitle, six quotations, attribution

// A 79-byte box line: `left`, 77 times `fill`, `right`.
Text BoxLine(unsigned char left, unsigned char fill, unsigned char right) {
  Text line = Text::FromByte(left);
  line.Append(Text::Repeat(kLineWidth - 2, fill));
  line.Append(right);
  return line;
}

// The lines of one bulletin.
struct Bulletin {
  Text top = BoxLine(201, 205, 187);
  Text separator = BoxLine(204, 205, 185);
  Text bottom = BoxLine(200, 205, 188);
  Text header = BoxLine(186, ' ', 186);
  Text border = Text::FromByte(186);
  Text inner = Text(" The unexamined life is not worth living.").Append(Text::Blanks(36));
};

// Draws the bulletin in the order and colours the line writer uses.
void DrawBulletin(Console& console, const Bulletin& bulletin) {
  static constexpr int kInnerColours[kFramedLines] = {14, 10, 14, 14, 14, 14, 14, 14, 15};
  console.ClearScreen();
  console.SetColour(11, 1);
  console.ConsoleWriteLine(bulletin.top);
  for (int line = 0; line < kFramedLines; ++line) {
    if (line == 1) {
      console.ConsoleWriteLine(bulletin.header);
      console.ConsoleWriteLine(bulletin.separator);
    }
    console.ConsoleWrite(bulletin.border);
    console.SetColour(kInnerColours[line]);
    console.ConsoleWrite(bulletin.inner);
    console.SetColour(11);
    console.ConsoleWriteLine(bulletin.border);
  }
  console.ConsoleWriteLine(bulletin.bottom);
  console.SetColour(7, 0);
}

// Takes the redirected bytes and only counts them.
class CountingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += static_cast<std::int64_t>(bytes.size()); }
  std::int64_t bytes_ = 0;
};

void DrawBulletins(benchmark::State& state, bool redirected) {
  ConsoleSetup setup;
  setup.OutputRedirected = redirected;
  setup.InputRedirected = redirected;
  CountingSink sink;
  const Bulletin bulletin;
  try {
    Console console(setup, nullptr, redirected ? &sink : nullptr);
    for (auto _ : state) {
      DrawBulletin(console, bulletin);
      benchmark::ClobberMemory();
    }
  } catch (const RunTimeError& error) {
    state.SkipWithError(error.what());
  }
  state.SetBytesProcessed(state.iterations() * (kWholeLines + kFramedLines) * kLineWidth);
  state.SetItemsProcessed(state.iterations());
  if (redirected && state.iterations() > 0) {
    state.counters["out_bytes_per_bulletin"] =
        static_cast<double>(sink.bytes_) / static_cast<double>(state.iterations());
  }
}

// The screen model on its own, with no display attached.
void BM_ConsoleBulletinScreen(benchmark::State& state) { DrawBulletins(state, false); }
BENCHMARK(BM_ConsoleBulletinScreen);

// The standard output redirected (a cron job): counted columns into a sink.
void BM_ConsoleBulletinRedirected(benchmark::State& state) { DrawBulletins(state, true); }
BENCHMARK(BM_ConsoleBulletinRedirected);

}  // namespace
}  // namespace dictumix::bench
