#ifndef DICTUMIX_QUOTES_CHECK_SET_UP_H_
#define DICTUMIX_QUOTES_CHECK_SET_UP_H_

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "quotes/check_file_look.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/text.h"

namespace dictumix::quotes {

// The configuration lines a run reads.
inline constexpr int kConfigLineCount = 10;

// A file that a configuration line names.
struct NamedFile {
  int line = 0;           // its configuration line (3, 4 or 5)
  const char* role = "";  // "ANSI file", "plain file", "quote file"
  std::string name;       // the name as the line holds it
  int editorLine = 0;     // where an editor shows that line
  bool usable = false;    // true when the run's name rule takes the name
  FileLook look;          // what the name is to a run, when usable
};

// What check has found of a set-up so far, handed from step to step: the
// configuration as a run reads it, the files it names, and the quote file
// and the counter file open for reading in check's own file table.
struct SetUp {
  explicit SetUp(std::string configName) : config(std::move(configName)) {}

  std::string config;                               // the configuration file's name
  SequentialFiles files;                            // check's file table; nothing opened for writing
  std::array<Text, kConfigLineCount + 1> lines;     // configuration lines 1 to 10
  std::array<int, kConfigLineCount + 1> editorLines{};  // where an editor shows each
  int linesRead = 0;                                // the lines the file held
  FileLook configLook;                              // what the configuration file is to a run
  FileLook counterLook;                             // what the counter file is to a run
  std::array<NamedFile, 3> named;                   // the ANSI, the plain and the quote file
  std::optional<int> quoteFile;                     // the quote file, open for reading
  std::optional<int> counterFile;                   // the counter file, open for reading
  int records = 0;                                  // the quote file's records read
  bool allRead = false;                             // true when every record could be read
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

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_SET_UP_H_
