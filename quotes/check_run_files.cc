#include "quotes/check_run_files.h"

#include "inputs/rotation_counter.h"
#include "runtime/run_time_error.h"

namespace dictumix::quotes {

void CheckDisplayFiles(const SetUp& setUp, Report& report) {
  for (const NamedFile* output : {&setUp.named[0], &setUp.named[1]}) {
    if (!output->usable) continue;
    const int refusal = WriteFailure(output->name);
    if (refusal != 0) {
      report.Problem(setUp.config, output->editorLine,
                     std::string("the ") + output->role + " " + Quoted(output->name) +
                         " cannot be written: " + RunFails(refusal));
    }
  }
}

void OpenQuoteAndCounter(SetUp& setUp, Report& report) {
  SequentialFiles& files = setUp.files;
  const NamedFile& quote = setUp.Quote();
  if (quote.usable) {
    try {
      const int number = files.FreeFileNumber();
      files.OpenInput(Text(quote.name), number);
      setUp.quoteFile = number;
    } catch (const RunTimeError& error) {
      report.Problem(setUp.config, quote.editorLine,
                     "cannot open the quote file " + Quoted(quote.name) + ": " + RunFails(error.Number()));
    }
  }
  try {
    const int number = files.FreeFileNumber();
    files.OpenInput(Text(kCounterFileName), number);
    setUp.counterFile = number;
  } catch (const RunTimeError& error) {
    report.Problem(kCounterFileName, 1, "cannot open the counter file: " + RunFails(error.Number()));
  }
  if (setUp.counterFile && WriteFailure(kCounterFileName) != 0) {
    report.Problem(kCounterFileName, 1, "the counter file cannot be written: " + RunFails(failure::kAccessError));
  }
}

void CheckSameFiles(const SetUp& setUp, Report& report) {
  const NamedFile& ansi = setUp.named[0];
  const NamedFile& plain = setUp.named[1];
  const NamedFile& quote = setUp.named[2];
  const NameIdentity configIdentity = IdentityOf(setUp.config);
  const NameIdentity counterIdentity = IdentityOf(kCounterFileName);
  const std::string alreadyOpen = RunFails(failure::kFileAlreadyOpen);
  const std::string& config = setUp.config;
  if (ansi.usable && SameFile(ansi.identity, configIdentity)) {
    report.Problem(config, ansi.editorLine, "the ANSI file is the configuration file: " + alreadyOpen);
  }
  if (plain.usable && SameFile(plain.identity, configIdentity)) {
    report.Problem(config, plain.editorLine, "the plain file is the configuration file: " + alreadyOpen);
  }
  if (plain.usable && ansi.usable && SameFile(plain.identity, ansi.identity)) {
    report.Problem(config, plain.editorLine, "the plain file is the ANSI file of line 3: " + alreadyOpen);
  }
  if (SameFile(configIdentity, counterIdentity)) {
    report.Problem(config, 1,
                   std::string("the configuration file is the counter file ") + kCounterFileName + ": " + alreadyOpen);
  }
  for (const NamedFile& file : setUp.named) {
    if (file.usable && SameFile(file.identity, counterIdentity)) {
      report.Problem(config, file.editorLine,
                     std::string("the ") + file.role + " is the counter file " + kCounterFileName + ": " + alreadyOpen);
    }
  }
  for (const NamedFile* output : {&ansi, &plain}) {
    if (quote.usable && output->usable && SameFile(quote.identity, output->identity) &&
        !SameFile(quote.identity, counterIdentity)) {
      report.Problem(config, quote.editorLine,
                     std::string("the quote file is the ") + output->role + " of line " +
                         std::to_string(output->line) + ": every run writes the bulletin over the quotations");
    }
  }
}

}  // namespace dictumix::quotes
