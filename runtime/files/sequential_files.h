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

// The open-file table: byte files open under the numbers 1 to 255, for
// reading (in blocks of 64 KiB; a line ends at CR LF or a lone CR, NUL
// bytes are dropped, the byte 26 ends the file) or for writing (through a
// buffer of the record length; lines end with CR LF). A regular output file
// is written over from its first byte and cut at its close, never emptied
// first; a close that fails after its one write-out (the counter) puts the
// old contents back. A gathered file changes only through ReplaceGathered.
// Every open walks its name under the shared-directory rule (75), waits at
// most half a second for a FIFO's other end (24), and refuses a file open
// for writing under another number (55). Every failure raises RunTimeError
// naming the file and its role; a file whose write-out fails is given up at
// once, so closing the others goes on.
class SequentialFiles {
 public:
  // The record length used when none is given.
  static constexpr int kDefaultRecordLength = 512;

  // An empty table.
  SequentialFiles();
  // Releases every system file still open, without writing anything out.
  ~SequentialFiles();
  SequentialFiles(const SequentialFiles&) = delete;
  SequentialFiles& operator=(const SequentialFiles&) = delete;

  // The lowest file number from 1 up that no open file uses.
  int FreeFileNumber() const;
  // Opens the existing file `name` for reading from its first byte, read in
  // blocks of 64 KiB. A directory is refused (75); a file open for writing
  // under any number is 55, as its contents are being replaced; a FIFO that
  // no writer opens within half a second is 24. The open itself never waits
  // (a device waiting for its line). `role` says what the file is to the
  // run, for the diagnostics, and whether it steers the run (then, in a
  // directory others may write to, another user's file or directory on
  // the way is refused, 75).
  void OpenInput(const Text& name, int number, FileRole role = {});
  // Opens or creates `name` for writing, never cutting it; its old contents
  // are written over from the first write-out on and cut off at closing. A
  // FIFO that no reader opens within half a second is 24. `role` as for
  // OpenInput.
  void OpenOutput(const Text& name, int number, int recordLength = kDefaultRecordLength,
                  FileRole role = {});
  // Opens or creates `name` for writing as OpenOutput does, with its
  // failures; what is written to it is gathered in memory and reaches the
  // file only through ReplaceGathered. Closing it before that leaves the
  // file as it was (a file created by the opening stays, empty).
  void OpenGathered(const Text& name, int number, FileRole role = {});
  // Opens `number` for writing on no file: no name, no system file, nothing
  // opened or made. Every write to it is taken and dropped; ReplaceGathered
  // passes it by, closing it only frees the number, and the same-file rule
  // does not know it. Misuse of the number fails as for any file open for
  // writing.
  void OpenDiscarded(int number);
  // Puts what each gathered file has been given in its place, all or none
  // (a failure leaves every file as it was, but for a kill between two
  // renames): a regular file is replaced whole by a new file renamed over
  // it, or, where it cannot be (other hard links, no new file allowed),
  // written over in place and cut; a pipe or device is written to, once
  // every regular file is ready. The largest file is renamed first; runs
  // replacing the same files take turns (gathered_replacement.h); the signals
  // that end a run wait until the last rename.
  void ReplaceGathered();
  // True when the next read would meet the end of the file; consumes nothing.
  bool AtEnd(int number);
  // The next line, without its line end, into `line`, whose storage it
  // reuses; after a failure `line` holds an unspecified part of it.
  void ReadLine(int number, Text& line);
  // As ReadLine(number, line) when the file is not at its end (AtEnd), and
  // then true; otherwise false, consuming nothing and leaving `line` alone.
  bool TryReadLine(int number, Text& line);
  // Passes over up to `count` lines as that many ReadLine calls would, with
  // the same failures, without keeping them; stops early at the end of the
  // file (AtEnd). The number of lines passed over.
  int SkipLines(int number, int count);
  // The next number of the file; `digit` tells whether it had a digit (a
  // field without one reads as 0). One spanning more bytes than a line may,
  // its end included (kLongestRawLine), is failure 5.
  std::int16_t ReadInteger(int number, bool& digit);
  // The next number of the file as ReadInteger reads it, or none where
  // that would fail (the failure is dropped; the position is then unknown).
  std::optional<std::int16_t> TryReadInteger(int number);
  // True when `number` is open for reading, nothing read from it yet, on
  // the very file of status `other` (the same device and inode): one fstat.
  bool FreshOnFile(int number, const struct stat& other) const;
  // The next read starts again at the file's first byte (54 for a file open
  // for writing).
  void Rewind(int number);
  // Writes the bytes of `text` unchanged.
  void WriteText(int number, const Text& text);
  void WriteText(int number, std::string_view bytes);
  // Writes the bytes of `text`, then CR LF.
  void WriteLine(int number, const Text& text);
  void WriteLine(int number, std::string_view bytes);
  // Writes the sign byte (blank or "-"), the digits, a blank and CR LF.
  void WriteInteger(int number, std::int16_t value);
  // Writes out and closes that file, cutting a regular output file to what
  // was written; nothing happens when it is not open.
  void Close(int number);
  // Closes every open file, in number order; a failure leaves the files
  // after it open for the next call.
  void CloseAll();

 private:
  // OpenOutput, or OpenGathered when `gathered`.
  void OpenForWriting(const Text& name, int number, int recordLength, FileRole role, bool gathered);

  struct Table;
  std::unique_ptr<Table> table_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_
