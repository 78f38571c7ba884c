/*
 * Runs a command in a detached tmux session and reads back what a terminal would show, as a grid
 * of glyphs with colours. Every tmux call is a shell command line built by Tmux and run by
 * RunCommand, so free text passes through ShellQuote first. The command's exit status travels
 * through a file in the directory, which WaitForExit polls before it lets the screen settle.
 * Capture then turns tmux's text and colour sequences into cells through ParseCapture. The
 * destructor stops the server, so captures have to come before it.
 */
#include "tests/support/tmux_screen.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/test_files.h"

namespace dictumix::testing {

namespace {

// Nothing is special to the shell inside single quotes except the quote itself, which closes the
// string, comes escaped and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs `command` through the shell; its output, and its exit status in
// `status` when asked for.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int ended = pclose(pipe);
  // This is the raw wait status from pclose, not an exit code; 0 means the command succeeded.
  if (status != nullptr) *status = ended;
  return output;
}

// Numbers the terminals of one test process, so that each has a server and
// a status file of its own.
std::atomic<int> terminalsMade{0};

// Takes the length from the lead byte alone: 0xE2 gives 3. A byte that cannot lead a character
// counts as 1, so the parser still moves on.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The attributes in force while a capture is read. A colour of -1 is the terminal's default; 0 to
// 7 are the basic colours and 8 to 15 the bright ones.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
};

void ApplySgr(Pen& pen, const std::vector<int>& params) {
  // A sequence without parameters, ESC [ m, resets like a 0.
  if (params.empty()) {
    pen = Pen{};
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      pen = Pen{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen.foreground = p - 30;
    } else if (p == 39) {
      pen.foreground = -1;
    } else if (p >= 40 && p <= 47) {
      pen.background = p - 40;
    } else if (p == 49) {
      pen.background = -1;
    } else if (p >= 90 && p <= 97) {
      // 90 to 97 become 8 to 15, so 91 gives 9.
      pen.foreground = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen.background = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      int colour = params[i + 2];
      (p == 38 ? pen.foreground : pen.background) = colour;
      // Skips the 5 and the colour number of 38;5;n, which would otherwise be read as attributes
      // of their own, the 5 as blink.
      i += 2;
    }
  }
}

}  // namespace

// The pen carries over from one row to the next and changes only through colour sequences. Each
// character takes one column. What falls outside width and height is counted but not stored, and
// cells the capture does not reach keep their initial values.
Screen ParseCapture(const std::string& capture, int width, int height) {
  Screen screen(static_cast<std::size_t>(height),
                std::vector<ScreenCell>(static_cast<std::size_t>(width)));
  Pen pen;
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params;
      // -1 means no digit seen yet, which makes an empty parameter a 0. In ESC [ 1;31m the
      // semicolon pushes 1, and 31 is pushed after the loop.
      int value = -1;
      while (j < capture.size() && ((capture[j] >= '0' && capture[j] <= '9') || capture[j] == ';')) {
        if (capture[j] == ';') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (capture[j] - '0');
        }
        ++j;
      }
      if (value >= 0) params.push_back(value);
      // A sequence with another final byte is skipped without effect.
      if (j < capture.size() && capture[j] == 'm') ApplySgr(pen, params);
      i = j + 1;
      continue;
    }
    std::size_t length = Utf8Length(c);
    if (row < screen.size() && column < screen[row].size()) {
      ScreenCell& cell = screen[row][column];
      cell.glyph = capture.substr(i, length);
      cell.foreground = pen.foreground;
      // Bold shows a basic colour as its bright one: bold with 1 gives 9. The default colour stays
      // -1.
      if (pen.bold && cell.foreground >= 0 && cell.foreground < 8) cell.foreground += 8;
      cell.background = pen.background;
      cell.blink = pen.blink;
    }
    ++column;
    i += length;
  }
  return screen;
}

std::string RowText(const Screen& screen, int row) {
  std::string text;
  // The length of the text up to the last glyph that is not a space; cutting there drops trailing
  // blanks but keeps inner ones.
  std::size_t keep = 0;
  for (const ScreenCell& cell : screen[static_cast<std::size_t>(row)]) {
    text += cell.glyph;
    if (cell.glyph != " ") keep = text.size();
  }
  text.resize(keep);
  return text;
}

TmuxTerminal::TmuxTerminal(int width, int height, const std::string& directory,
                           const std::string& command)
    : width_(width), height_(height), directory_(directory) {
  // A server that was told to stop may still hold its socket for a moment,
  // and a new session sent to that socket dies with it: every terminal has
  // its own socket and its own status file, never one a terminal before it
  // in the same directory left.
  const std::string number = std::to_string(terminalsMade.fetch_add(1));
  socket_ = directory + "/tmux-socket-" + number;
  statusName_ = "tmux-status-" + number;
  // The status is written under another name and then moved, so a reader that finds the file finds
  // it complete. The sleep keeps the session alive after the command ends, so that its screen can
  // still be captured.
  std::string script = "cd " + ShellQuote(directory) + " && { " + command + "; }; echo $? > " +
                       statusName_ + ".part && mv " + statusName_ + ".part " + statusName_ +
                       "; exec sleep 600";
  int status = 0;
  // The script is quoted twice because two shells read it, the one popen starts and the one tmux
  // starts. The empty configuration file keeps a user's own settings out.
  std::string said = Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
                              std::to_string(height) + " -s dictumix " +
                              ShellQuote("sh -c " + ShellQuote(script)),
                          &status);
  if (status != 0) throw std::runtime_error("tmux did not start the terminal: " + said);
}

TmuxTerminal::~TmuxTerminal() { Tmux("kill-server"); }

std::string TmuxTerminal::Tmux(const std::string& arguments, int* status) {
  // tmux's error messages join the output, which is how the constructor can report them.
  return RunCommand("TERM=xterm tmux -S " + ShellQuote(socket_) + " " + arguments + " 2>&1", status);
}

int TmuxTerminal::WaitForExit(double seconds) {
  const std::string statusFile = directory_ + "/" + statusName_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (FileExists(statusFile)) {
      // tmux reads the pane's output on its own time: wait until the screen
      // has taken in everything the command wrote.
      // The screen counts as settled once it and the cursor mark have stayed
      // the same for five looks in a row.
      std::string before = CaptureRaw() + Tmux("display -p -t dictumix '#{cursor_flag}'");
      // Five equal looks 40 ms apart mean at least 200 ms without a change. At 200 looks it gives
      // up waiting and returns the status anyway; this time is not counted against `seconds`.
      for (int settle = 0, same = 0; settle < 200 && same < 5; ++settle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::string now = CaptureRaw() + Tmux("display -p -t dictumix '#{cursor_flag}'");
        same = now == before ? same + 1 : 0;
        before = now;
      }
      return std::atoi(ReadFile(statusFile).c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Searches the plain text of the visible pane, where rows are separated by line feeds, so text
// that wraps onto the next row is not found.
bool TmuxTerminal::WaitForText(const std::string& text, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Tmux("capture-pane -p -t dictumix").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// -e keeps the colour sequences, and -N the trailing spaces, which may carry a background colour.
std::string TmuxTerminal::CaptureRaw() { return Tmux("capture-pane -p -e -N -t dictumix"); }

Screen TmuxTerminal::Capture() { return ParseCapture(CaptureRaw(), width_, height_); }

bool TmuxTerminal::CursorVisible() {
  return Tmux("display -p -t dictumix '#{cursor_flag}'").starts_with("1");
}

void TmuxTerminal::SendKeys(const std::string& keys) {
  // With -l the keys are typed literally; without it a word such as Enter would be taken for the
  // key of that name.
  Tmux("send-keys -l -t dictumix " + ShellQuote(keys));
}

}  // namespace dictumix::testing
