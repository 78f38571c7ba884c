#ifndef DICTUMIX_QUOTES_CHECK_RUN_FILES_H_
#define DICTUMIX_QUOTES_CHECK_RUN_FILES_H_

#include "quotes/check.h"
#include "quotes/check_report.h"

namespace dictumix::quotes {

// Reports each display file a run could not write, without opening it.
void CheckDisplayFiles(const SetUp& setUp, Report& report);

// Opens the quote file and the counter file for reading, as a run opens
// them, into `setUp`, and reports each one that cannot be opened and a
// counter file a run could not write.
void OpenQuoteAndCounter(SetUp& setUp, Report& report);

// True when a run with the file of `open` open (or, missing, made by the
// run's open for writing) takes `other` for that file: the file table's
// same-file rule (FileIdentity), asked before either is opened.
bool SameFileForARun(const FileLook& open, const FileLook& other);

// Reports every two of the run's files that are one file, with what a run
// does about it; the pairs with the counter file only when it was looked at.
void CheckSameFiles(const SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_RUN_FILES_H_
