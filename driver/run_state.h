#ifndef DICTUMIX_DRIVER_RUN_STATE_H_
#define DICTUMIX_DRIVER_RUN_STATE_H_

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>

#include "inputs/frame_geometry.h"
#include "runtime/console/console.h"
#include "runtime/end/program_end.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/text.h"

namespace dictumix {

// Everything one run works on, passed to every stage. Every Text starts
// empty and every number at 0; nothing is reset during the run.
struct RunState {
  // The services outlive the state.
  RunState(SequentialFiles& files, Console& console, ProgramEnd& end)
      : Files(files), Screen(console), End(end) {}

  SequentialFiles& Files;
  Console& Screen;
  ProgramEnd& End;
  int CounterLock = -1;    // descriptor holding the counter file's lock, or -1
  // When a regular file, which must be none of the run's files.
  std::optional<struct stat> StandardOutputFile;

  std::int16_t ArgCount = 0;           // words found on the command line
  std::int16_t MaxArgs = 0;            // the most words kept (3)
  std::array<Text, 11> Args;           // the words, entries 1 to MaxArgs
  std::array<Text, kConfigLineCount + 1> ConfigLines;  // configuration lines 1 to 10
  std::int16_t ConfigLinesRead = 0;    // how many of them the file held
  std::array<Text, 24> Palette;        // the ANSI colour strings
  Text ConfigName;
  std::int16_t ConfigFile = 0;         // file number
  std::int16_t LoopIndex = 0;          // the index shared by the counted loops
  Text AnsiName;                       // configuration line 3
  Text PlainName;                      // configuration line 4
  Text QuoteName;                      // configuration line 5
  Text PreFrameLine;                   // configuration line 6
  Text PostFrameLine;                  // configuration line 7
  Text Subtitle;                       // configuration line 8
  std::int16_t AnsiFile = 0;           // file numbers
  std::int16_t PlainFile = 0;
  std::int16_t QuoteFile = 0;
  std::int16_t CounterFile = 0;
  std::int16_t CounterValue = 0;       // the counter read at the start
  Text QuoteRecord;                    // the selected quotation record
  std::int32_t QuoteRecordLine = 0;    // its line in the quote file; 0 when none was read
  std::int16_t NextCounterValue = 0;
  Text Attribution;                    // field 7 of the record
  Text TopBorder;
  Text SeparatorLine;                  // the line under the header
  Text BottomBorder;
  Text BlankFrameLine;                 // borders with blanks between
  Text WorkLine;                       // the frame line being composed
  Text InsetText;                      // the text laid into WorkLine
  std::int16_t GapWidth = 0;           // blanks in the header or attribution
  Text FieldText;                      // the quotation field being drawn
};

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_RUN_STATE_H_
