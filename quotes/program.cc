/*
 * Turns the command line into one call of a subcommand and hands its exit status back.
 * RunQuotesProgram picks the parser by the first word; import and init read their own options,
 * while export, check and show share GatherOperands, which knows only help and "--". The parsers
 * read from left to right and return at the first help option or error, so no subcommand starts on
 * a line that is only partly understood. Problems go through Usage to the error stream, asked-for
 * help through Help to the output.
 */
#include "quotes/program.h"

#include <optional>

#include "quotes/check.h"
#include "quotes/export.h"
#include "quotes/import.h"
#include "quotes/init.h"
#include "quotes/messages.h"
#include "quotes/quote_file_writer.h"
#include "quotes/show.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// Printed both by Help and after a wrong command line. It is not tied to the parsers below, so a
// changed option must be changed here as well.
constexpr std::string_view kUsage =
    "Usage:\n"
    "  dictumix-quotes import [--lines] [--keep-lines] [-o QUOTEFILE] [FILE...]\n"
    "      read UTF-8 quotations (fortune format, or one per line with --lines)\n"
    "      from the files or the standard input and write a quote file;\n"
    "      --keep-lines leaves out a quotation that fits only with its line\n"
    "      breaks changed, instead of wrapping or re-flowing it\n"
    "  dictumix-quotes export QUOTEFILE\n"
    "      write the quote file's quotations as UTF-8 fortune format\n"
    "  dictumix-quotes check CONFIG\n"
    "      report every problem of a set-up as FILE:LINE: message\n"
    "      but cannot know the run's standard output (one of the run's files: 55)\n"
    "  dictumix-quotes show CONFIG [N]\n"
    "      draw record N of the set-up's quote file (without N, the record\n"
    "      the next run shows) as a run of dictumix CONFIG draws it,\n"
    "      changing no file\n"
    "  dictumix-quotes init DIR [--group GROUP] [--from FILE]...\n"
    "      make a ready set-up in DIR (made when missing): dictumix.cfg,\n"
    "      quotes.txt (imported from the fortune files, or the shipped\n"
    "      example's), quote1.num and both display files; with --group, one\n"
    "      that every member of GROUP may run: DIR 2775, the counter and the\n"
    "      display files 664 of the group\n"
    "  dictumix-quotes --help | --version\n";

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// The message is flushed before the usage text is written, since Messages holds it back until then
// and it would otherwise come after the usage or not at all.
int Usage(const Streams& streams, std::string_view problem) {
  Messages messages;
  messages.Say(problem);
  messages.Flush(streams.error);
  WriteAll(streams.error, kUsage);
  return kExitUsage;
}

int Help(const Streams& streams) {
  std::string text = std::string(kQuotesVersionLine) + "\n";
  text += "Brings quotations into dictumix quote files, takes them out, makes and checks\n"
          "a set-up and shows its records.\n\n";
  text += kUsage;
  WriteAll(streams.output, text);
  return kExitOk;
}

int Import(const std::vector<std::string>& arguments, const Streams& streams) {
  ImportRequest request;
  // True until "--" is met; from then on each word is an input, even one that starts with '-'.
  bool options = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options && word == "--") {
      options = false;
    } else if (options && word == "--lines") {
      request.oneQuotationPerLine = true;
    } else if (options && word == "--keep-lines") {
      request.keepLines = true;
    } else if (options && (word == "-o" || word == "--output")) {
      // The next word is taken as the name whatever it looks like, so "-o --lines" names a file
      // "--lines". An empty name is refused here because QuoteFileOutput takes an empty name to
      // mean the standard output. When the option is repeated, the last name counts.
      if (i + 1 >= arguments.size()) return Usage(streams, "import: " + word + " needs a file name");
      request.outputName = arguments[++i];
      if (request.outputName.empty()) return Usage(streams, "import: " + word + " needs a file name");
    } else if (options && word.starts_with("-o") && word.size() > 2) {
      request.outputName = word.substr(2);
    } else if (options && IsHelp(word)) {
      return Help(streams);
    } else if (options && word.size() > 1 && word.front() == '-') {
      return Usage(streams, "import: unknown option " + word);
    } else {
      request.inputs.push_back(word);
    }
  }
  return RunImport(request, streams);
}

// The operands after the command word `arguments[0]` (options end at
// "--") into `operands`; a help option ends the command with the help, an
// unknown option with the usage, and their exit status is returned.
std::optional<int> GatherOperands(const std::vector<std::string>& arguments, const Streams& streams,
                                  std::vector<std::string>& operands) {
  // Works as in Import: "--" ends the options and a lone "-" is an operand. A returned status
  // means the command is over, and the caller must pass it on without using `operands`.
  bool options = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options && word == "--") {
      options = false;
    } else if (options && IsHelp(word)) {
      return Help(streams);
    } else if (options && word.size() > 1 && word.front() == '-') {
      return Usage(streams, arguments[0] + ": unknown option " + word);
    } else {
      operands.push_back(word);
    }
  }
  return std::nullopt;
}

// The operands and options of `init`: DIR, --group GROUP (or
// --group=GROUP), and --from FILE (or --from=FILE) any number of times.
int Init(const std::vector<std::string>& arguments, const Streams& streams) {
  InitRequest request;
  std::vector<std::string> operands;
  bool options = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const std::size_t equals = word.find('=');
    // Without '=', `equals` is npos and substr gives the whole word. "--group=staff" has its '='
    // at 7, so the option is "--group" and the value below "staff".
    const std::string option = word.substr(0, equals);
    if (options && word == "--") {
      options = false;
    } else if (options && IsHelp(word)) {
      return Help(streams);
    } else if (options && (option == "--group" || option == "--from")) {
      std::string value;
      // A joined value is used even when empty, so "--from=" is refused rather than taking the
      // next word. A missing next word leaves the value empty too, and one test covers both cases.
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      if (value.empty()) return Usage(streams, "init: " + option + " needs a value");
      // Each --from adds a file, in the order given; a later --group replaces an earlier one.
      if (option == "--from") {
        request.from.push_back(value);
      } else {
        request.group = value;
      }
    } else if (options && word.size() > 1 && word.front() == '-') {
      return Usage(streams, "init: unknown option " + word);
    } else {
      operands.push_back(word);
    }
  }
  // An empty DIR, such as an unset shell variable in quotes gives, is refused along with a wrong
  // count.
  if (operands.size() != 1 || operands.front().empty()) return Usage(streams, "init: give exactly one DIR");
  request.directory = operands.front();
  return RunInit(request, streams);
}

// The operands of `show`: CONFIG and an optional record number N from 1.
int Show(const std::vector<std::string>& arguments, const Streams& streams) {
  std::vector<std::string> operands;
  if (const std::optional<int> ended = GatherOperands(arguments, streams, operands)) return *ended;
  if (operands.empty() || operands.size() > 2) return Usage(streams, "show: give CONFIG and at most one N");
  // Stays empty when no N is given, which tells RunShow apart from a request for a certain record.
  std::optional<int> record;
  if (operands.size() == 2) {
    const std::string& number = operands[1];
    int value = 0;
    // At most five digits keep the value to 99999, so the sum below cannot overflow a 32-bit int.
    bool valid = !number.empty() && number.size() <= 5;
    for (const char c : number) {
      // Once false, `valid` stays false and the value stops growing: "042" goes 0, 4, 42 and is
      // accepted, while "12x" stops at 12 and is refused. Signs and blanks are refused as well,
      // and "0" fails the test for at least 1.
      valid = valid && c >= '0' && c <= '9';
      if (valid) value = value * 10 + (c - '0');
    }
    if (!valid || value < 1) return Usage(streams, "show: N is a record number from 1 up, not " + number);
    record = value;
  }
  return RunShow(operands.front(), record, streams);
}

// The one operand of `export` or `check`.
int OneOperand(const std::vector<std::string>& arguments, const Streams& streams,
               int (*run)(const std::string&, const Streams&), const char* what) {
  const std::string& command = arguments[0];
  std::vector<std::string> operands;
  if (const std::optional<int> ended = GatherOperands(arguments, streams, operands)) return *ended;
  if (operands.size() != 1) return Usage(streams, command + ": give exactly one " + what);
  return run(operands.front(), streams);
}

}  // namespace

// The first word must be the command, help or --version; an option placed before the command is
// reported as an unknown command. The parsers get the whole list and start at index 1, so they
// rely on the check for an empty list made here.
int RunQuotesProgram(const std::vector<std::string>& arguments, const Streams& streams) {
  if (arguments.empty()) return Usage(streams, "no command given");
  const std::string& command = arguments.front();
  if (IsHelp(command)) return Help(streams);
  if (command == "--version") {
    WriteAll(streams.output, std::string(kQuotesVersionLine) + "\n");
    return kExitOk;
  }
  if (command == "import") return Import(arguments, streams);
  if (command == "export") return OneOperand(arguments, streams, RunExport, "QUOTEFILE");
  if (command == "check") return OneOperand(arguments, streams, RunCheck, "CONFIG");
  if (command == "show") return Show(arguments, streams);
  if (command == "init") return Init(arguments, streams);
  return Usage(streams, "unknown command " + command);
}

}  // namespace dictumix::quotes
