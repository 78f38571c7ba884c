#ifndef DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_
#define DICTUMIX_RUNTIME_FILES_SEQUENTIAL_FILES_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/errors/file_role.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The open-file table: sequential byte files opened under file numbers 1 to
// 255 for reading or for writing. A file open for reading is read in blocks
// of 64 KiB whatever its record length, so a line may be of any length up
// to its limit; a file open for writing is written through a buffer of its
// record length. Lines end with CR LF when written; on reading a line
// ends at CR LF or a lone CR, NUL bytes are dropped and the byte 26 ends the
// file. An output file keeps its old contents until its first write-out;
// every close performs one, so it ends up holding exactly what was written.
// A regular output file is never cut before it is written: its new bytes go
// over the old ones from the first byte on, and closing cuts it to what it
// was given, so a run killed at any moment leaves either the old contents or
// the new ones followed by an old tail, never an empty file. Pipes and
// devices (a FIFO, /dev/stdout) are only written to, never cut. A gathered
// file (OpenGathered) keeps all it is given in memory and is replaced whole
// by ReplaceGathered, or left as it was. A discarded number (OpenDiscarded)
// stands for no file at all: it takes every write and keeps nothing.
// No open waits for ever: a FIFO with nobody at its other end fails with 24
// after half a second, and a device is opened without waiting for its line.
// Every open walks its name under the shared-directory rule (PathWalk, 75).
// A file open for writing is never open for reading as well, in either
// order of the opens (55).
// Two names denote the same file when they reach the same file (links
// included), or, for a file that does not exist, resolve to the same full
// path; case matters. An open file's name is made absolute and
// resolved when a missing name is first compared with it (the run never
// changes its working directory).
// Every misuse and every refusal of the system raises RunTimeError with
// the location of the operation and a diagnostic that names the file by the
// name it was opened under and its role given at the open (and the line,
// when a line is at fault); a write-out that fails gives its file up
// at once (closed and removed from the table, nothing cut: a write refused
// from its first byte leaves the file as it was), so closing all files
// after a failure goes on with the others.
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
  // Opens the existing file `name` for reading from its first byte. A
  // directory is refused (75); a file open for writing under any number is
  // 55, as its contents are being replaced; a FIFO that no writer opens
  // within half a second is 24; a record length outside 1 to 32767 is 5.
  // The open itself never waits (a device waiting for its line). `role`
  // says what the file is to the run, for the diagnostics.
  void OpenInput(const Text& name, int number, int recordLength = kDefaultRecordLength,
                 FileRole role = {});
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
  // Puts what each gathered file open has been given in the file's place,
  // all of them or none. A regular file is replaced whole: a new file in its
  // directory (the target's, for a symbolic link), with its permission
  // bits, owner and group as far as the run may set them, written and
  // renamed over it, so a reader sees the old contents or the new ones and
  // nothing between. Where that cannot be done (no new file allowed in the
  // directory, other hard links to the file, the rename refused) the bytes
  // are written over the old ones in one write and the file cut to them; a
  // pipe or a device is written to. In this order: every new file written
  // (and every file written in place), the largest first; then the pipes
  // and devices; then the renames (and the cuts), the largest first. A
  // failure before the renames takes every step before it back (the new
  // files removed, the old bytes written back in place), gives the failing
  // file up and is raised: every file keeps its old contents. Only a kill
  // between two renames leaves the larger file new and the smaller one old.
  // The signals that end a run from outside wait until the last rename (as
  // long as a pipe's reader stalls, too), so they leave no new file; a
  // SIGKILL can leave at most one.
  void ReplaceGathered();
  // True when the next read would meet the end of the file; consumes nothing.
  bool AtEnd(int number);
  // The next line, without its line end.
  Text ReadLine(int number);
  // The next line, as ReadLine(number), into `line`, whose storage it
  // reuses; after a failure `line` holds an unspecified part of it.
  void ReadLine(int number, Text& line);
  // As ReadLine(number, line) when the file is not at its end (AtEnd), and
  // then true; otherwise false, consuming nothing and leaving `line` alone.
  bool TryReadLine(int number, Text& line);
  // Passes over up to `count` lines as that many ReadLine calls would, with
  // the same failures, without keeping them; stops early at the end of the
  // file (AtEnd). The number of lines passed over.
  int SkipLines(int number, int count);
  // The next number of the file; one spanning more bytes than a line may,
  // its end included (kLongestRawLine), is failure 5.
  std::int16_t ReadInteger(int number);
  // The next number of the file, as ReadInteger(number); `digit` tells
  // whether it had a digit (a field without one reads as 0).
  std::int16_t ReadInteger(int number, bool& digit);
  // The next read starts again at the file's first byte (54 for a file open
  // for writing).
  void Rewind(int number);
  // Writes the bytes of `text` unchanged.
  void WriteText(int number, const Text& text);
  // Writes the bytes `bytes` of a Text unchanged.
  void WriteText(int number, std::string_view bytes);
  // Writes the bytes of `text`, then CR LF.
  void WriteLine(int number, const Text& text);
  // Writes the bytes `bytes` of a Text, then CR LF.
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
