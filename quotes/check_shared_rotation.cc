#include "quotes/check_shared_rotation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "inputs/rotation_counter.h"
#include "quotes/file_names.h"
#include "runtime/base/account_names.h"
#include "runtime/base/shell_word.h"
#include "runtime/base/directory_part.h"
#include "runtime/files/new_file.h"
#include "runtime/paths/file_failures.h"
#include "runtime/paths/shared_directory.h"

namespace dictumix::quotes {

namespace {

// True when the users who may write the directory `place` may write a file
// of the mode `mode` and the group `group` there: its group, or everybody
// in a world-writable directory.
bool SharersMayWrite(const struct stat& place, mode_t mode, gid_t group) {
  if ((mode & S_IWOTH) != 0) return true;
  return (place.st_mode & S_IWOTH) == 0 && group == place.st_gid && (mode & S_IWGRP) != 0;
}

// Looks at the file `name` that every run writes, called `what`, and warns
// at `file` line `line` where the others who may write its directory could
// not write it.
void LookAtWrittenFile(const std::string& name, const std::string& what, const std::string& file, int line,
                       Report& report) {
  if (WriteFailure(name) != 0) return;  // this user's runs fail: a problem already
  const std::string directory = DirectoryPart(name);
  struct stat place {};
  if (stat(directory.c_str(), &place) != 0 || !OthersMayWrite(place)) return;
  const bool everybody = (place.st_mode & S_IWOTH) != 0;
  const std::string group = GroupName(place.st_gid);
  const std::string sharers = everybody ? "every user" : "the group " + group;
  const std::string others = everybody ? "other users" : "other members";
  const std::string word = ShellWord(name);
  const auto command = [&](gid_t owning) { return SharersWriteCommand(place, owning, word); };
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) || SharersMayWrite(place, status.st_mode, status.st_gid)) return;
    report.Warning(file, line,
                   what + " is " + UserName(status.st_uid) + "'s, mode " + ModeDigits(status.st_mode) + ", group " +
                       GroupName(status.st_gid) + ", in a directory that " + sharers +
                       " may write: runs of " + others + " fail with 75 (\"Path/File access error\"); a rotation "
                       "they share needs it writable by them: " + command(status.st_gid) +
                       ", or a set-up made by dictumix-quotes init");
    return;
  }
  // Made by the first run, with its user's umask and group (the
  // directory's, where it is set-group-ID): judged as this user's run would
  // make it.
  const mode_t mode = (CreatedFileStatus().st_mode & 07777) | SharedGroupBits(place);
  const gid_t made = (place.st_mode & S_ISGID) != 0 ? place.st_gid : getegid();
  if (SharersMayWrite(place, mode, made)) return;
  report.Warning(file, line,
                 what + " is not there yet, in a directory that " + sharers + " may write: this user's first "
                 "run makes it " + ModeDigits(mode) + " of the group " + GroupName(made) + ", and then runs of " +
                     others + " fail with 75 (\"Path/File access error\"); make it beforehand: touch " + word +
                     " && " + command(made) + ", or a set-up made by dictumix-quotes init");
}

}  // namespace

void CheckSharedRotation(const SetUp& setUp, Report& report) {
  for (const NamedFile* output : {&setUp.named[0], &setUp.named[1]}) {
    if (!output->usable || output->look.refused) continue;
    LookAtWrittenFile(output->name, std::string("the ") + output->role + " " + Quoted(output->name),
                      setUp.config, output->editorLine, report);
  }
  if (setUp.counterFile && !setUp.counterLook.refused) {
    LookAtWrittenFile(kCounterFileName, std::string("the counter file ") + kCounterFileName, kCounterFileName, 1,
                      report);
  }
}

}  // namespace dictumix::quotes
