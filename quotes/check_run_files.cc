#include "quotes/check_run_files.h"

#include "inputs/rotation_counter.h"
#include "quotes/check_file_look.h"
#include "quotes/file_names.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/paths/file_identity.h"

namespace dictumix::quotes {

namespace {

// Opens `look`'s file for reading in check's table, unless a run's rules
// refuse it or a read could wait (a FIFO, a device), which is reported at
// `file` line `line`, the file called `what`; a failed open is reported
// as `cannotOpen` and the run's failure. The file's number, or 0.
int OpenForReading(SetUp& setUp, Report& report, const FileLook& look, const std::string& file, int line,
                   const std::string& what, const std::string& cannotOpen) {
  if (look.refused) {
    report.Problem(file, line, RefusedWay(what, look));
    return 0;
  }
  if (look.Endless()) {
    report.Problem(file, line, EndlessInput(what, look));
    return 0;
  }
  try {
    const int number = setUp.files.FreeFileNumber();
    setUp.files.OpenInput(Text(look.name), number, FileRole{.steersRun = look.trust == WalkTrust::kSteering});
    return number;
  } catch (const RunTimeError& error) {
    report.Problem(file, line, cannotOpen + ": " + RunFails(error.Number()));
    return 0;
  }
}

}  // namespace

bool SameFileForARun(const FileLook& open, const FileLook& other) {
  FileIdentity file = open.Exists() ? FileIdentity(open.name, open.status) : FileIdentity(MissingName(open.name));
  if (other.Exists()) return file.Is(other.status);
  MissingName missing(other.name);
  return file.Names(missing);
}

void CheckDisplayFiles(const SetUp& setUp, Report& report) {
  for (const NamedFile* output : {&setUp.named[0], &setUp.named[1]}) {
    if (!output->usable) continue;
    const std::string what = std::string("the ") + output->role + " " + Quoted(output->name);
    if (output->look.refused) {
      report.Problem(setUp.config, output->editorLine, RefusedWay(output->role, output->look));
      continue;
    }
    if (output->look.kind == FileLook::Kind::kFifo) {
      report.Problem(setUp.config, output->editorLine,
                     what + " is a FIFO: a run writes the bulletin to the program reading it, and when nobody "
                            "has it open for reading within half a second " +
                         RunFails(failure::kDeviceTimeout));
      continue;
    }
    const int refusal = WriteFailure(output->name);
    if (refusal != 0) report.Problem(setUp.config, output->editorLine, what + " cannot be written: " + RunFails(refusal));
  }
}

void OpenQuoteAndCounter(SetUp& setUp, Report& report) {
  const NamedFile& quote = setUp.Quote();
  if (quote.usable) {
    const int number = OpenForReading(setUp, report, quote.look, setUp.config, quote.editorLine, "quote file",
                                      "cannot open the quote file " + Quoted(quote.name));
    if (number != 0) setUp.quoteFile = number;
  }
  if (!setUp.readsCounter) return;
  setUp.counterLook = LookAt(kCounterFileName);
  const int counter = OpenForReading(setUp, report, setUp.counterLook, kCounterFileName, 1, "counter file",
                                     "cannot open the counter file");
  if (counter != 0) setUp.counterFile = counter;
  if (setUp.counterFile && WriteFailure(kCounterFileName) != 0) {
    report.Problem(kCounterFileName, 1, "the counter file cannot be written: " + RunFails(failure::kAccessError));
  }
}

void CheckSameFiles(const SetUp& setUp, Report& report) {
  const NamedFile& ansi = setUp.named[0];
  const NamedFile& plain = setUp.named[1];
  const NamedFile& quote = setUp.named[2];
  const FileLook& configLook = setUp.configLook;
  const std::string alreadyOpen = RunFails(failure::kFileAlreadyOpen);
  const std::string& config = setUp.config;
  // The file opened first, then the one the rule is asked about, in the
  // run's order: configuration, display files, quote file, counter.
  const auto same = [](const FileLook& first, const NamedFile& then) {
    return then.usable && SameFileForARun(first, then.look);
  };
  if (same(configLook, ansi)) {
    report.Problem(config, ansi.editorLine, "the ANSI file is the configuration file: " + alreadyOpen);
  }
  if (same(configLook, plain)) {
    report.Problem(config, plain.editorLine, "the plain file is the configuration file: " + alreadyOpen);
  }
  if (ansi.usable && same(ansi.look, plain)) {
    report.Problem(config, plain.editorLine, "the plain file is the ANSI file of line 3: " + alreadyOpen);
  }
  const bool quoteIsCounter = setUp.readsCounter && quote.usable && SameFileForARun(quote.look, setUp.counterLook);
  if (setUp.readsCounter) {
    // A run refuses to write the counter over a file it has open, and the
    // display files are replaced only at a regular end: the counter is kept.
    const FileLook& counterLook = setUp.counterLook;
    const std::string counterKept = alreadyOpen + ", and the counter is kept";
    if (SameFileForARun(configLook, counterLook)) {
      report.Problem(config, 1,
                     std::string("the configuration file is the counter file ") + kCounterFileName + ": " +
                         counterKept);
    }
    for (const NamedFile& file : setUp.named) {
      if (file.usable && SameFileForARun(file.look, counterLook)) {
        report.Problem(config, file.editorLine,
                       std::string("the ") + file.role + " is the counter file " + kCounterFileName + ": " +
                           counterKept);
      }
    }
  }
  // The display files are opened first, for writing, so the quote file's
  // open is refused before anything is written: the quotations are safe.
  for (const NamedFile* output : {&ansi, &plain}) {
    if (output->usable && same(output->look, quote) && !quoteIsCounter) {
      report.Problem(config, quote.editorLine,
                     std::string("the quote file is the ") + output->role + " of line " +
                         std::to_string(output->line) + ": " + alreadyOpen +
                         " before anything is written, and the quotations are kept");
    }
  }
}

}  // namespace dictumix::quotes
