#ifndef DICTUMIX_TESTS_SUPPORT_TMUX_SCREEN_H_
#define DICTUMIX_TESTS_SUPPORT_TMUX_SCREEN_H_

#include <string>
#include <vector>

namespace dictumix::testing {

// One cell of a captured terminal screen.
struct ScreenCell {
  std::string glyph = " ";  // the character, in UTF-8
  int foreground = -1;      // colour 0 to 15 (8 and up bright), -1 the default
  int background = -1;      // colour 0 to 7, -1 the default
  bool blink = false;       // shown blinking
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// A captured screen: rows of cells, each row as wide as the terminal.
using Screen = std::vector<std::vector<ScreenCell>>;

// Reads the output of `tmux capture-pane -p -e` into cells. Bold with one of
// the eight normal foregrounds counts as the bright foreground, as a PC
// screen shows it.
Screen ParseCapture(const std::string& capture, int width, int height);

// The glyphs of one row, trailing blanks removed.
std::string RowText(const Screen& screen, int row);

// A terminal of its own for one test: a tmux server on a private socket with
// one window of the given size, running `command` through sh in `directory`.
// The command's exit status is written to a file "tmux-status-N" of this
// terminal's own in `directory` when it ends, and the window stays open, so
// the screen can be read afterwards. Throws when tmux cannot start it.
class TmuxTerminal {
 public:
  TmuxTerminal(int width, int height, const std::string& directory, const std::string& command);
  // Stops the server.
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Waits up to `seconds` for the command to end; returns its exit status,
  // or -1 when it is still running.
  int WaitForExit(double seconds);
  // Waits up to `seconds` until `text` appears on the screen.
  bool WaitForText(const std::string& text, double seconds);
  // The screen as it stands.
  Screen Capture();
  // The raw capture with escape sequences.
  std::string CaptureRaw();
  // Whether the cursor mark is shown.
  bool CursorVisible();
  // Types `keys` (tmux send-keys syntax, literal).
  void SendKeys(const std::string& keys);

 private:
  // Runs tmux on this terminal's server; its exit status in `status` when
  // asked for.
  std::string Tmux(const std::string& arguments, int* status = nullptr);

  int width_;
  int height_;
  std::string directory_;
  std::string socket_;
  std::string statusName_;  // the status file's name in directory_
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_TMUX_SCREEN_H_
