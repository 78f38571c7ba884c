#include "runtime/files/file_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "runtime/base/system_calls.h"
#include "runtime/files/overwrite.h"
#include "runtime/paths/file_failures.h"

namespace dictumix {

namespace {

constexpr int kHighestNumber = 255;
// The files a run has open at most, the table's room from the start.
constexpr std::size_t kUsualFiles = 8;
constexpr int kLongestRecord = Text::kMaxLength;
// The largest old contents a file open for writing keeps to put back.
constexpr off_t kLargestKept = 65536;

FileAction WriteActionOf(const OpenFile& file) {
  return file.kind == FileKind::kDevice ? FileAction::kWriteDevice : FileAction::kWriteFile;
}

// False when larger than kLargestKept or unreadable (open for writing only).
bool ReadWhole(int fd, std::string& bytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size > kLargestKept) return false;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

void PutBack(int fd, std::string_view old) {
  if (Overwrite().Write(fd, 0, old) == 0) CutRetrying(fd, static_cast<off_t>(old.size()));
}

}  // namespace

FileTable::FileTable() {
  byNumber_.reserve(kUsualFiles + 1);
  byNumber_.resize(1);
}

std::unique_ptr<OpenFile> FileTable::NewFile(int number, FileMode mode, int recordLength, const std::string& name,
                                             FileRole& role) {
  auto file = std::make_unique<OpenFile>();
  file->naming.name = name;
  file->naming.role = std::move(role.description);
  file->subject = &file->naming;
  file->number = number;
  file->mode = mode;
  file->recordLength = recordLength;
  return file;
}

void FileTable::CheckFree(int number, int recordLength, FailureLocation where) const {
  if (number < 1 || number > kHighestNumber) throw RunTimeError(failure::kBadFileNameOrNumber, where);
  if (Find(number) != nullptr) throw RunTimeError(failure::kFileAlreadyOpen, where);
  if (recordLength <= 0 || recordLength > kLongestRecord) throw RunTimeError(failure::kIllegalFunctionCall, where);
}

void FileTable::Insert(std::unique_ptr<OpenFile> file, int fd, const std::string& path, const struct stat& status,
                       MissingName* missing) {
  file->fd = fd;
  file->kind = KindOf(status.st_mode);
  file->readAction = file->kind == FileKind::kDevice ? FileAction::kReadDevice : FileAction::kReadFile;
  rule_.Add(file->number, missing ? FileIdentity(std::move(*missing), status) : FileIdentity(path, status),
            file->Writing(), file->naming);
  if (file->mode == FileMode::kWriting) file->writer = FileWriter(fd, file->kind, file->recordLength);
  file->linkedElsewhere = status.st_nlink > 1;
  Place(std::move(file));
}

void FileTable::Place(std::unique_ptr<OpenFile> file) {
  if (file->number > highestUsed_) {
    highestUsed_ = file->number;
    byNumber_.resize(static_cast<std::size_t>(highestUsed_) + 1);
  }
  byNumber_[static_cast<std::size_t>(file->number)] = std::move(file);
}

OpenFile* FileTable::Find(int number) const {
  if (number < 1 || number > highestUsed_) return nullptr;
  return byNumber_[static_cast<std::size_t>(number)].get();
}

OpenFile& FileTable::Use(int number, bool writing, int wrongMode, FailureLocation where) const {
  OpenFile* file = Find(number);
  if (file == nullptr) throw RunTimeError(failure::kBadFileNameOrNumber, where);
  if (file->Writing() != writing) throw RunTimeError(wrongMode, where);
  return *file;
}

std::span<const std::unique_ptr<OpenFile>> FileTable::Used() const {
  return std::span(byNumber_).subspan(1, static_cast<std::size_t>(highestUsed_));
}

void FileTable::Drop(int number) {
  rule_.Remove(number);
  byNumber_[static_cast<std::size_t>(number)].reset();
}

void FileTable::GiveUp(OpenFile& file) {
  CloseDescriptor(file.fd);
  Drop(file.number);
}

void FileTable::Put(OpenFile& file, std::string_view bytes, FailureLocation where) {
  if (file.mode == FileMode::kDiscarded) return;
  if (file.mode == FileMode::kGathered) {
    file.gatheredBytes.append(bytes);
    return;
  }
  file.taken += bytes.size();
  if (!file.writer.Put(bytes)) {
    const FailureSubject subject = std::move(file.naming);
    const FileAction action = WriteActionOf(file);
    const int error = file.writer.Error();
    GiveUp(file);
    RaiseSystemFailure(error, action, where, &subject);
  }
}

int FileTable::FinishRegular(OpenFile& file) {
  // A file given no more than one write-out (the counter) can have its old
  // contents back when the cut or the close fails after that write-out.
  std::string old;
  const bool kept = file.taken <= static_cast<std::size_t>(file.recordLength) && ReadWhole(file.fd, old);
  if (!file.writer.Finish(kept ? &old : nullptr)) {
    if (kept) PutBack(file.fd, old);
    CloseDescriptor(file.fd);
    return file.writer.Error();
  }
  // The close may report that the bytes never reached the file (a quota or
  // an I/O error of a network file system): a second descriptor keeps the
  // file open for putting the old contents back. Its own close has nothing
  // left to write, so what it returns tells nothing.
  const int spare = kept ? fcntl(file.fd, F_DUPFD_CLOEXEC, 0) : -1;
  const int error = CloseDescriptor(file.fd);
  if (spare >= 0) {
    if (error != 0) PutBack(spare, old);
    CloseDescriptor(spare);
  }
  return error;
}

void FileTable::Close(int number, FailureLocation where) {
  OpenFile* file = Find(number);
  if (file == nullptr) return;
  if (file->mode == FileMode::kDiscarded) {
    Drop(number);
    return;
  }
  if (file->mode != FileMode::kWriting) {
    // A gathered file not replaced by now keeps its old contents.
    CloseDescriptor(file->fd);
    Drop(number);
    return;
  }
  int error = 0;
  if (file->kind == FileKind::kRegular) {
    error = FinishRegular(*file);
  } else {
    const bool finished = file->writer.Finish();
    error = finished ? 0 : file->writer.Error();
    const int closeError = CloseDescriptor(file->fd);
    if (finished) error = closeError;
  }
  const FileAction action = WriteActionOf(*file);
  const FailureSubject subject = std::move(file->naming);
  Drop(number);
  if (error != 0) RaiseSystemFailure(error, action, where, &subject);
}

std::vector<OpenFile*> FileTable::GatheredFiles() const {
  std::vector<OpenFile*> gathered;
  gathered.reserve(static_cast<std::size_t>(highestUsed_));
  for (const std::unique_ptr<OpenFile>& file : Used()) {
    if (file && file->mode == FileMode::kGathered && !file->replaced) gathered.push_back(file.get());
  }
  std::ranges::sort(gathered, [](const OpenFile* a, const OpenFile* b) {
    if (a->gatheredBytes.size() != b->gatheredBytes.size()) return a->gatheredBytes.size() > b->gatheredBytes.size();
    return a->number < b->number;
  });
  return gathered;
}

}  // namespace dictumix
