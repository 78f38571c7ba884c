#ifndef DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_
#define DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_

#include <sys/stat.h>

#include <cstdint>

#include <memory>
#include <optional>
#include <string_view>

#include "runtime/errors/file_role.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The open-file table: byte files under the numbers 1 to 255, read in
// blocks of 64 KiB (lines end at CR LF or a lone CR; NUL dropped; byte 26
// ends the file) or written through a buffer of the record length (lines
// end with CR LF). Every open walks its name under the shared-directory
// rule (75), waits at most half a second for a FIFO's other end (24) and
// refuses a file open for writing under another number (55). Every failure
// raises RunTimeError naming the file and its role.
class SequentialFiles {
 public:
  static constexpr int kDefaultRecordLength = 512;

  SequentialFiles();
  // Releases every system file still open, without writing anything out.
  ~SequentialFiles();
  SequentialFiles(const SequentialFiles&) = delete;
  SequentialFiles& operator=(const SequentialFiles&) = delete;

  // The lowest number from 1 up that no open file uses.
  int FreeFileNumber() const;
  // Opens the existing file `name` for reading. A directory is 75; a file
  // open for writing under any number is 55. The open itself never waits
  // (a device waiting for its line). `role` names the file in diagnostics,
  // and a steering role refuses another user's file or directory on the way
  // in a directory others may write to (75).
  void OpenInput(const Text& name, int number, FileRole role = {});
  // Opens or creates `name` for writing, never cutting it: the old contents
  // are written over and cut off only at closing; a close that fails after
  // its one write-out (the counter) puts them back.
  void OpenOutput(const Text& name, int number, int recordLength = kDefaultRecordLength,
                  FileRole role = {});
  // As OpenOutput, but the bytes are kept in memory and reach the file only
  // through ReplaceGathered; a close before that leaves the file as it was.
  void OpenGathered(const Text& name, int number, FileRole role = {});
  // Opens `number` for writing on no file: writes are dropped, and the
  // same-file rule and ReplaceGathered pass it by.
  void OpenDiscarded(int number);
  // Puts each gathered file's bytes in place, all or none (but for a kill
  // between two renames): a regular file is replaced by a new file renamed
  // over it, or written over in place where it cannot be; a pipe or device
  // is written once every regular file is ready. Runs replacing the same
  // files take turns (gathered_replacement.h).
  void ReplaceGathered();
  // True when the next read would meet the end of the file; consumes nothing.
  bool AtEnd(int number);
  // The next line, without its line end, into `line`, whose storage it
  // reuses; after a failure `line` holds an unspecified part of it.
  void ReadLine(int number, Text& line);
  // False at the end of the file, consuming nothing; else ReadLine.
  bool TryReadLine(int number, Text& line);
  // Passes over up to `count` lines as ReadLine would, stopping at the end;
  // gives the number passed over.
  int SkipLines(int number, int count);
  // `digit` tells whether the field had a digit (none reads as 0); a field
  // longer than kLongestRawLine is 5.
  std::int16_t ReadInteger(int number, bool& digit);
  // None where ReadInteger would fail; the position is then unknown.
  std::optional<std::int16_t> TryReadInteger(int number);
  // True when `number` is open for reading, nothing read from it yet, on
  // the very file of status `other` (the same device and inode): one fstat.
  bool FreshOnFile(int number, const struct stat& other) const;
  // The next read starts again at the file's first byte (54 for a file open
  // for writing).
  void Rewind(int number);
  void WriteText(int number, const Text& text);
  void WriteText(int number, std::string_view bytes);
  // Writes the bytes, then CR LF.
  void WriteLine(int number, const Text& text);
  void WriteLine(int number, std::string_view bytes);
  // In IntegerForm: " 7 \r\n".
  void WriteInteger(int number, std::int16_t value);
  // Writes out, cuts a regular output file to what was written, and closes;
  // nothing when it is not open. A failed file is still closed.
  void Close(int number);
  // In number order; a failure leaves the files after it for the next call.
  void CloseAll();

 private:
  void OpenForWriting(const Text& name, int number, int recordLength, FileRole role, bool gathered);

  struct Table;
  std::unique_ptr<Table> table_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_
