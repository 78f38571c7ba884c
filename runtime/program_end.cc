#include "runtime/program_end.h"

#include <utility>

#include "runtime/terminal.h"

namespace dictumix {

namespace {

// Each failure inside a hook gives up one file, so the hooks settle long
// before this many rounds; the bound only guards against a hook that fails
// for ever.
constexpr int kMaxHookRounds = 1024;

constexpr char kKeyPrompt[] = "Hit any key to return to system";

}  // namespace

ProgramEnd::ProgramEnd(const Console& console, Terminal* terminal)
    : console_(console), terminal_(terminal) {}

void ProgramEnd::RegisterEndHook(std::function<void()> hook) {
  hooks_.push_back(std::move(hook));
}

void ProgramEnd::RunHooks() {
  for (const std::function<void()>& hook : hooks_) hook();
}

int ProgramEnd::EndProgram() {
  try {
    RunHooks();
  } catch (const RunTimeError& error) {
    return FailureEnd(error);
  }
  if (terminal_ != nullptr) terminal_->Restore();
  return 0;
}

int ProgramEnd::FailureEnd(const RunTimeError& error) {
  failures_.push_back(error);
  if (terminal_ != nullptr) terminal_->WriteReport(FailureReport(error));
  for (int round = 0; round < kMaxHookRounds; ++round) {
    try {
      RunHooks();
      break;
    } catch (const RunTimeError& hookFailure) {
      failures_.push_back(hookFailure);
      if (terminal_ != nullptr) terminal_->WriteReport(FailureReport(hookFailure));
    }
  }
  const ConsoleState& state = console_.State();
  if (terminal_ != nullptr && !state.OutputRedirected && !state.InputRedirected) {
    terminal_->WriteReport("\r\n");
    terminal_->WriteReport(kKeyPrompt);
    terminal_->WaitForKey();
    terminal_->WriteReport("\r\n");
  }
  if (terminal_ != nullptr) terminal_->Restore();
  return error.Number();
}

}  // namespace dictumix
