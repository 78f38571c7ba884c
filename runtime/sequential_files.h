#ifndef DICTUMIX_RUNTIME_SEQUENTIAL_FILES_H_
#define DICTUMIX_RUNTIME_SEQUENTIAL_FILES_H_

#include <cstdint>
#include <memory>

#include "runtime/text.h"

namespace dictumix {

// The open-file table: sequential byte files opened under file numbers 1 to
// 255 for reading or for writing, each read and written through a buffer of
// its record length. Lines end with CR LF when written; on reading a line
// ends at CR LF or a lone CR, NUL bytes are dropped and the byte 26 ends the
// file. An output file keeps its old contents until its first write-out;
// every close performs one, so it ends up holding exactly what was written.
// Every misuse and every refusal of the system raises RunTimeError.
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
  // Opens the existing file `name` for reading from its first byte.
  void OpenInput(const Text& name, int number, int recordLength = kDefaultRecordLength);
  // Opens or creates `name` for writing; its old contents go at the first write-out.
  void OpenOutput(const Text& name, int number, int recordLength = kDefaultRecordLength);
  // True when the next read would meet the end of the file; consumes nothing.
  bool AtEnd(int number);
  // The next line, without its line end.
  Text ReadLine(int number);
  // The next number of the file.
  std::int16_t ReadInteger(int number);
  // The next read starts again at the file's first byte.
  void Rewind(int number);
  // Writes the bytes of `text` unchanged.
  void WriteText(int number, const Text& text);
  // Writes the bytes of `text`, then CR LF.
  void WriteLine(int number, const Text& text);
  // Writes the sign byte (blank or "-"), the digits, a blank and CR LF.
  void WriteInteger(int number, std::int16_t value);
  // Writes out and closes that file; nothing happens when it is not open.
  void Close(int number);
  // Closes every open file.
  void CloseAll();
  // True when a file is open under `number`.
  bool IsOpen(int number) const;

 private:
  struct Table;
  std::unique_ptr<Table> table_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_SEQUENTIAL_FILES_H_
