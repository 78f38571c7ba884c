/*
 * Takes a configuration into the set-up the way a run would read it, then judges its header,
 * subtitle and file names. ReadConfigurationAsRun has to come first, since the other two functions
 * work only from the lines, editor lines and line count it leaves in the set-up. CheckNames passes
 * on what it learns through the named files, which it looks at but does not open. Findings go into
 * the report, and run-time errors caught while reading become problems there.
 */
#include "quotes/check_configuration.h"

#include "quotes/check_file_look.h"
#include "quotes/check_text.h"
#include "quotes/file_names.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// The lines whose text a run shows: the header, the lines before and after
// the frame, the subtitle.
bool Shown(int k) { return k == 1 || k == 2 || (k >= 6 && k <= 8); }

}  // namespace

bool ReadConfigurationAsRun(SetUp& setUp, Report& report) {
  SequentialFiles& files = setUp.files;
  // The configuration steers a run: a run reads it only as a trusted user's.
  setUp.configLook = LookAt(setUp.config, WalkTrust::kSteering);
  // A refused name can still carry the kind of the file it reaches, so the refusal is tested
  // before Endless(). Both tests come before the open, which could wait on a FIFO.
  if (setUp.configLook.refused) {
    report.Problem(setUp.config, 1, RefusedWay("configuration file", setUp.configLook));
    return false;
  }
  if (setUp.configLook.Endless()) {
    report.Problem(setUp.config, 1, EndlessInput("configuration file", setUp.configLook));
    return false;
  }
  // Lives outside the loop, so what the byte check of one line sets is still set for the lines
  // after it.
  bool lfReported = false;
  try {
    const int file = files.FreeFileNumber();
    files.OpenInput(Text(setUp.config), file, FileRole{.steersRun = true});
    PhysicalLines physical;
    for (int k = 1; k <= kConfigLineCount; ++k) {
      int& editorLine = setUp.editorLines[static_cast<std::size_t>(k)];
      if (files.AtEnd(file)) {
        // A missing line is shown at the file's last line.
        editorLine = setUp.linesRead == 0 ? 1 : setUp.EditorLine(setUp.linesRead);
        continue;
      }
      editorLine = physical.Next();
      // Counted before the read, so a line that fails to read still counts as one the file held.
      setUp.linesRead = k;
      Text& line = setUp.lines[static_cast<std::size_t>(k)];
      try {
        files.ReadLine(file, line);
      } catch (const RunTimeError& error) {
        report.Problem(setUp.config, physical.Next(),
                       "line " + std::to_string(k) + " cannot be read: " + RunFails(error.Number()));
        // Ends the reading but not the check: the file is closed and the result is still true.
        break;
      }
      CheckTextBytes(report,
                     TextLine{.file = setUp.config, .kind = TextFile::kConfiguration, .editorLine = physical.Next(),
                              .text = line, .first = k == 1, .shown = Shown(k), .what = "line " + std::to_string(k)},
                     lfReported);
      // Comes last, because Next() has to keep answering for this line until its bytes are judged.
      physical.Advance(line);
    }
    files.Close(file);
  } catch (const RunTimeError& error) {
    report.Problem(setUp.config, 1, "cannot open the configuration file: " + RunFails(error.Number()));
    return false;
  }
  return true;
}

void CheckHeaderAndSubtitle(const SetUp& setUp, Report& report) {
  // The header's two texts share the frame's inside but for its two blanks.
  const int header = setUp.Line(1).Length() + setUp.Line(2).Length();
  if (header > kFrameTextWidth) {
    report.Problem(setUp.config, setUp.EditorLine(1),
                   "header too wide: lines 1 and 2 hold " + std::to_string(header) + " characters together, at most " +
                       std::to_string(kFrameTextWidth) + " fit: " + RunFails(failure::kIllegalFunctionCall));
  }
  // Only a warning, unlike the header: a run still completes with a subtitle that is too wide.
  if (setUp.Line(8).Length() > kWidestFramedText) {
    report.Warning(setUp.config, setUp.EditorLine(8),
                   "the subtitle is " + std::to_string(setUp.Line(8).Length()) + " characters wide; at most " +
                       std::to_string(kWidestFramedText) + " fit, the rest covers the frame's right border or is cut");
  }
}

void CheckNames(SetUp& setUp, Report& report) {
  setUp.Ansi().role = "ANSI file";
  setUp.Plain().role = "plain file";
  setUp.Quote().role = "quote file";
  int line = 3;
  for (NamedFile& file : setUp.named) {
    file.line = line++;
    file.name = std::string(setUp.Line(file.line).Bytes());
    file.editorLine = setUp.EditorLine(file.line);
    const int refusal = NameFailure(file.name);
    // A missing or empty line must leave the pass here, since front() and back() below need at
    // least one character.
    if (refusal == failure::kBadFileNameOrNumber) {
      const std::string why = file.line > setUp.linesRead
                                  ? "the file ends before line " + std::to_string(file.line) + " as a run reads it"
                                  : "line " + std::to_string(file.line) + " is empty";
      report.Problem(setUp.config, file.editorLine,
                     std::string("no ") + file.role + " name, " + why + ": " + RunFails(refusal));
      continue;
    }
    // In the run's words, which a run says of a display file's name.
    if (file.name.front() == ' ' || file.name.back() == ' ') {
      // Does not end the pass, so a name may get this warning and the problem below. With blanks
      // at both ends, only the last one is mentioned.
      report.Warning(setUp.config, file.editorLine,
                     std::string("the ") + file.role + "'s name " + Quoted(file.name) +
                         (file.name.back() == ' ' ? " ends in a blank" : " begins with a blank") +
                         ", which is part of the name");
    }
    if (refusal != 0) {
      report.Problem(setUp.config, file.editorLine,
                     std::string("the ") + file.role + " name " + Quoted(file.name) +
                         " is not a valid file name: " + RunFails(refusal));
      continue;
    }
    // Names refused above never get here and keep the default look, which is that of a missing
    // file.
    file.usable = true;
    // The quotations steer a run as its configuration does.
    file.look = LookAt(file.name, &file == &setUp.Quote() ? WalkTrust::kSteering : WalkTrust::kLinks);
  }
}

}  // namespace dictumix::quotes
