#ifndef DICTUMIX_QUOTES_CHECK_H_
#define DICTUMIX_QUOTES_CHECK_H_

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "inputs/frame_geometry.h"
#include "quotes/check_file_look.h"
#include "quotes/check_report.h"
#include "quotes/program.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/text.h"

namespace dictumix::quotes {

// A file that a configuration line names.
struct NamedFile {
  int line = 0;           // its configuration line (3, 4 or 5)
  const char* role = "";  // "ANSI file", "plain file", "quote file"
  std::string name;       // the name as the line holds it
  int editorLine = 0;     // where an editor shows that line
  bool usable = false;    // true when the run's name rule takes the name
  FileLook look;          // what the name is to a run, when usable
};

// What a check judges: everything a run over the set-up may meet, or what
// one run showing one record reads.
enum class CheckScope {
  kEverything,      // every record and the counter (check)
  kNextRunsRecord,  // the counter and the records up to the one it selects
  kRecord,          // the records up to SetUp::record; the counter is not looked at
};

// What the check has found of a set-up so far, handed from step to step:
// the configuration as a run reads it, the files it names, and the quote
// file and the counter file open for reading in check's own file table.
struct SetUp {
  explicit SetUp(std::string configName, CheckScope checkScope = CheckScope::kEverything, int shownRecord = 0)
      : config(std::move(configName)), scope(checkScope), record(shownRecord),
        readsCounter(checkScope != CheckScope::kRecord) {}

  std::string config;                               // the configuration file's name
  CheckScope scope;                                 // what is judged
  int record;                                       // for kRecord, the record shown
  bool readsCounter;                                // the counter file is looked at and read
  SequentialFiles files;                            // check's file table; nothing opened for writing
  std::array<Text, kConfigLineCount + 1> lines;     // configuration lines 1 to 10
  std::array<int, kConfigLineCount + 1> editorLines{};  // where an editor shows each
  int linesRead = 0;                                // the lines the file held
  FileLook configLook;                              // what the configuration file is to a run
  FileLook counterLook;                             // what the counter file is to a run, when looked at
  std::array<NamedFile, 3> named;                   // the ANSI, the plain and the quote file
  std::optional<int> quoteFile;                     // the quote file, open for reading
  std::optional<int> counterFile;                   // the counter file, open for reading
  int records = 0;                                  // the quote file's records read
  bool allRead = false;                             // true when the file was read to its end
  int nextRecord = 0;                               // the record the next run shows, 0 when unknown or none

  // Configuration line `k`, 1 to 10.
  const Text& Line(int k) const { return lines[static_cast<std::size_t>(k)]; }
  // Where an editor shows configuration line `k`.
  int EditorLine(int k) const { return editorLines[static_cast<std::size_t>(k)]; }
  // The three named files.
  NamedFile& Ansi() { return named[0]; }
  NamedFile& Plain() { return named[1]; }
  NamedFile& Quote() { return named[2]; }
};

// Judges the set-up of the configuration file `setUp.config` by the run's
// rules, step by step: the configuration as a run reads it, the header and
// the subtitle, the names of the run's files, the display files, the quote
// file and the counter file opened for reading, two names for one file,
// then, by `setUp.scope`, every record and the counter, or only what a run
// showing one record reads (the records before it passed over as the run
// passes over them, so it costs about that run). Writes, creates and
// changes no file. Every problem and warning goes into `report`.
void CheckSetUp(SetUp& setUp, Report& report);

// Checks the set-up of `configName` (CheckSetUp) and writes the report to
// the standard output: every problem as "FILE:LINE: message", every
// warning as "FILE:LINE: warning: message", then what the next run shows
// ("quote1.num: next run shows record 5 of 36"). Exit status 1 when some
// run over the set-up fails, 0 when every run completes, warnings or not.
int RunCheck(const std::string& configName, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_H_
