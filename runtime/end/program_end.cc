#include "runtime/end/program_end.h"

#include <string>
#include <utility>

#include "runtime/terminal/terminal.h"

namespace dictumix {

namespace {

// Room for the end hooks of a run from the start, so that registering them
// does not grow the list one by one.
constexpr std::size_t kUsualHooks = 4;

constexpr char kKeyPrompt[] = "Hit any key to return to system";

// Written when there is no memory left to compose a diagnostic.
constexpr char kNoMemoryLine[] = "dictumix: memory: no room left to tell what went wrong\n";

// The exact bytes of the failure report: CR LF, the message, " in module
// DICTUM10 at address ", SSSS:OOOO in upper-case hex, CR LF.
std::string FailureReport(const RunTimeError& error) {
  std::string report = "\r\n";
  report += FailureMessage(error.Number());
  report += " in module DICTUM10 at address ";
  AppendAddress(report, error.Where());
  report += "\r\n";
  return report;
}

}  // namespace

ProgramEnd::ProgramEnd(const Console& console, Terminal* terminal, ByteSink* diagnostics)
    : console_(console), terminal_(terminal), diagnostics_(diagnostics) {
  hooks_.reserve(kUsualHooks);
}

void ProgramEnd::RegisterEndHook(std::function<void()> hook) {
  hooks_.push_back(std::move(hook));
}

void ProgramEnd::Warn(Diagnostic warning) { warnings_.push_back(std::move(warning)); }

void ProgramEnd::WriteDiagnostics() {
  if (diagnostics_ == nullptr) return;
  // Composing a line needs memory, which may have run out.
  const auto write = [this](const auto& compose) {
    try {
      diagnostics_->Write(compose());
    } catch (...) {
      diagnostics_->Write(kNoMemoryLine);
    }
  };
  for (const Diagnostic& warning : warnings_) write([&] { return DiagnosticLine(warning, true); });
  for (const RunTimeError& failure : failures_) write([&] { return DiagnosticLine(DiagnosticOf(failure)); });
}

const RunTimeError* ProgramEnd::RunHooks() {
  const std::size_t before = failures_.size();
  for (const std::function<void()>& hook : hooks_) {
    try {
      hook();
    } catch (const RunTimeError& failure) {
      failures_.push_back(failure);
      Report(failure);
    }
  }
  return failures_.size() > before ? &failures_[before] : nullptr;
}

void ProgramEnd::Report(const RunTimeError& error) {
  if (terminal_ != nullptr && !reportWithheld_) terminal_->WriteReport(FailureReport(error));
}

const RunTimeError* ProgramEnd::OutputFailure() const {
  return terminal_ != nullptr ? terminal_->OutputFailure() : nullptr;
}

int ProgramEnd::EndProgram() {
  if (const RunTimeError* failed = RunHooks()) {
    const RunTimeError first = *failed;
    if (const RunTimeError* output = OutputFailure()) failures_.push_back(*output);
    return FinishFailure(first);
  }
  // Every file is complete now: a console that failed ends the run with its
  // failure.
  if (const RunTimeError* failed = OutputFailure()) {
    failures_.push_back(*failed);
    Report(*failed);
    return FinishFailure(*failed);
  }
  if (terminal_ != nullptr) terminal_->Restore();
  WriteDiagnostics();
  return 0;
}

int ProgramEnd::FailureEnd(const RunTimeError& error) {
  failures_.push_back(error);
  Report(error);
  RunHooks();
  // A console that failed before this failure is told after it.
  if (const RunTimeError* failed = OutputFailure()) failures_.push_back(*failed);
  return FinishFailure(error);
}

int ProgramEnd::FinishFailure(const RunTimeError& error) {
  const ConsoleState& state = console_.State();
  if (terminal_ != nullptr && !state.OutputRedirected && !state.InputRedirected) {
    terminal_->WriteReport("\r\n");
    terminal_->WriteReport(kKeyPrompt);
    terminal_->WaitForKey();
    terminal_->WriteReport("\r\n");
  }
  if (terminal_ != nullptr) terminal_->Restore();
  WriteDiagnostics();
  return error.Number();
}

}  // namespace dictumix
