#ifndef DICTUMIX_RUNTIME_FILES_FILE_TABLE_H_
#define DICTUMIX_RUNTIME_FILES_FILE_TABLE_H_

#include <sys/stat.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/file_role.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/file_writer.h"
#include "runtime/files/same_file_rule.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/paths/file_identity.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// What a file number stands for, fixed at its opening.
enum class FileMode {
  kReading,    // a file read in blocks (the LineInput's state)
  kWriting,    // a file written through its FileWriter
  kGathered,   // a file whose bytes are kept in memory until ReplaceGathered
  kDiscarded,  // no file at all: every write is taken and dropped
};

// One open file of the table.
struct OpenFile : LineInput {
  int number = 0;  // 1 to 255
  FileMode mode = FileMode::kReading;
  FileKind kind = FileKind::kRegular;  // how the system file takes writes
  std::unique_ptr<char[]> buffer;      // reading: the LineInput's bytes
  int recordLength = 0;                // writing: the writer's buffer size
  FileWriter writer;                   // kWriting only
  FailureSubject naming;               // its name and role; the line being read
  int linesRead = 0;                   // reading: lines handed out or passed over since the start
  std::size_t taken = 0;               // kWriting: the bytes given to the writer so far
  std::string gatheredBytes;           // kGathered: every byte written so far
  std::string path;                    // kGathered: the name as opened
  FilePlace place;                     // kGathered: where its opening walked to (made there if missing)
  bool replaced = false;               // kGathered: the file holds its bytes now
  bool linkedElsewhere = false;        // kGathered: the file had other hard links at its opening

  bool Writing() const { return mode != FileMode::kReading; }
};

// The files open under numbers 1 to 255, with the same-file rule over them.
// A close that fails after a file's one write-out puts its old contents back.
class FileTable {
 public:
  FileTable();

  // A new entry for `number` in the role `role`, holding no system file yet.
  static std::unique_ptr<OpenFile> NewFile(int number, FileMode mode, int recordLength, const std::string& name,
                                           FileRole& role);

  // Failure 52 for a number outside 1 to 255, 55 for one in use, 5 for a
  // record length outside 1 to the longest Text.
  void CheckFree(int number, int recordLength, FailureLocation where) const;
  // Puts `file` into the table holding `fd`, known to the rule by `path`,
  // or by `missing` (taken over) when the name reached no file before the open.
  void Insert(std::unique_ptr<OpenFile> file, int fd, const std::string& path, const struct stat& status,
              MissingName* missing = nullptr);
  // Puts `file` into the table as it is, unknown to the rule.
  void Place(std::unique_ptr<OpenFile> file);

  OpenFile* Find(int number) const;
  // The file open under `number`: 52 when none is, `wrongMode` when it is
  // open in the other direction.
  OpenFile& Use(int number, bool writing, int wrongMode, FailureLocation where) const;
  // Indexed from number 1 up to the highest used; some entries are empty.
  std::span<const std::unique_ptr<OpenFile>> Used() const;
  int HighestUsed() const { return highestUsed_; }

  SameFileRule& Rule() { return rule_; }

  // Takes `bytes` into the file; a write-out taken in part or not at all
  // gives the file up (GiveUp) and raises the failure.
  void Put(OpenFile& file, std::string_view bytes, FailureLocation where);
  // Closes the file under `number`, if any; one open for writing gets its
  // write-out and is cut to what it has taken. The file leaves the table
  // even when that fails, and then the failure is raised.
  void Close(int number, FailureLocation where);
  // Ends `file` at once, writing nothing and cutting nothing: a write
  // refused from its first byte leaves the file as it was.
  void GiveUp(OpenFile& file);

  // Every gathered file not yet replaced, the largest first (in number
  // order among equals).
  std::vector<OpenFile*> GatheredFiles() const;

 private:
  void Drop(int number);
  // 0, or the error value, the old contents put back where they could be kept.
  int FinishRegular(OpenFile& file);

  std::vector<std::unique_ptr<OpenFile>> byNumber_;  // index 0 unused
  int highestUsed_ = 0;
  SameFileRule rule_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_FILE_TABLE_H_
