/*
 * Decides whether two names mean one file, even when neither exists yet. A MissingName takes one
 * look at its directory; FileIdentity::Names compares places when both sides have one and
 * otherwise falls back on full paths, which are kept once worked out.
 */
#include "runtime/paths/file_identity.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "runtime/base/directory_part.h"
#include "runtime/paths/full_name.h"

namespace dictumix {

namespace {

bool IsEntry(std::string_view step) { return !step.empty() && step != "." && step != ".."; }

}  // namespace

MissingName::MissingName(const std::string& path, bool missing) : path_(path), missing_(missing) {
  const std::string_view step = LastStep(path);
  if (!IsEntry(step)) return;
  struct stat directory {};
  if (stat(DirectoryPart(path).c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) return;
  placed_ = true;
  device_ = directory.st_dev;
  inode_ = directory.st_ino;
  // An offset, not a view, so that it stays right when path_ is copied or moved: for data/q.dat it
  // is 10 - 5 = 5.
  stepStart_ = path.size() - step.size();
}

const std::string& MissingName::Full() {
  if (fullName_.empty()) fullName_ = FullName(AbsoluteName(path_), missing_);
  return fullName_;
}

FileIdentity::FileIdentity(MissingName&& missing, const struct stat& status)
    : device_(status.st_dev), inode_(status.st_ino), looked_(true), place_(std::move(missing)) {
  // The file exists now.
  place_.missing_ = false;
}

// With made_ false, Is() matches no existing file, whatever device_ and inode_ hold.
FileIdentity::FileIdentity(MissingName&& missing) : made_(false), looked_(true), place_(std::move(missing)) {}

bool FileIdentity::Names(MissingName& missing) {
  if (!looked_) {
    // The place of this file's name, looked for once.
    place_ = MissingName(place_.path_, /*missing=*/false);
    looked_ = true;
  }
  if (place_.Placed() && missing.Placed()) return place_.SamePlace(missing);
  return place_.Full() == missing.Full();
}

}  // namespace dictumix
