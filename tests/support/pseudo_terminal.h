#ifndef DICTUMIX_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
#define DICTUMIX_TESTS_SUPPORT_PSEUDO_TERMINAL_H_

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dictumix::testing {

// The cursor-position query an ANSI terminal answers.
inline constexpr char kCursorQuery[] = "\x1b[6n";
// What puts an ANSI terminal back after a colour run: its own colours, the
// whole screen as the scroll region, the cursor mark shown.
inline constexpr char kTerminalRestore[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h";
// What a colour run sends first to an ANSI terminal of 25 rows: the cursor
// mark hidden, rows 1 to 24 as the scroll region.
inline constexpr char kStart[] = "\x1b[?25l\x1b[1;24r";
// The sequence that places the cursor at row, column.
std::string Cup(int row, int column);

// A pseudo-terminal for one test: the test holds the master side and reads
// exactly what the program wrote to the slave side (output processing is
// off, so a LF stays a LF), types keys into it and answers its
// cursor-position queries.
class PseudoTerminal {
 public:
  // A terminal of `columns` by `rows`.
  PseudoTerminal(int columns, int rows);
  // Closes both sides.
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave side, for the program's standard streams; -1 once closed.
  int Slave() const { return slave_; }
  // Closes the test's own slave descriptor, so the output ends when the
  // program's last descriptor closes.
  void CloseSlave();
  // Closes the master side: the slave side hangs up.
  void CloseMaster();
  // Sets the size the terminal reports.
  void SetSize(int columns, int rows);

  // From now on a thread reads the output and answers the first
  // cursor-position query (ESC [ 6 n) with `row`, `column`, `delay` seconds
  // after it came. The Read functions take what it reads, as it comes. It
  // ends once it has answered, or when no query can come any more: every
  // slave descriptor closed, or StopAnswering.
  void AnswerCursorQuery(int row, int column, double delay = 0);
  // Ends that thread at once, answered or not; the bytes it read stay ready
  // for the Read functions.
  void StopAnswering();

  // Reads until `length` bytes have come or `seconds` have passed; returns
  // what came, at most `length` bytes (the rest stays for the next read).
  std::string Read(std::size_t length, double seconds = 5);
  // Reads until `text` has come or `seconds` have passed; returns all that
  // came up to and including `text` (or all that came).
  std::string ReadUntil(std::string_view text, double seconds = 5);
  // Reads whatever comes within `seconds`.
  std::string ReadFor(double seconds);
  // Reads until every slave descriptor is closed, `seconds` have passed or
  // more than `limit` bytes have come.
  std::string ReadToEnd(double seconds = 10, std::size_t limit = static_cast<std::size_t>(-1));

  // Types `keys` as from the keyboard.
  void Type(std::string_view keys);
  // What is left in the terminal's input for the next program that reads it
  // (the shell), whole lines or not; takes it out. Leaves the terminal out
  // of canonical mode.
  std::string PendingInput();
  // The terminal's modes as the program set them.
  termios Modes() const;
  // Whether the terminal is in canonical mode with echo, as a shell leaves it.
  bool Cooked() const;
  // Waits up to `seconds` until the terminal is in raw mode (no ICANON).
  bool WaitForRawMode(double seconds = 10);
  // Waits up to `seconds` until the terminal is in the key wait's mode (no
  // ICANON, no ISIG); keys typed from then on reach the wait.
  bool WaitForKeyWait(double seconds = 10);

  // How a spawned program's standard streams are set up.
  struct Streams {
    bool inputFromNull = false;    // the standard input from /dev/null, not the terminal
    bool outputWriteOnly = false;  // the standard output opened for writing only
    bool unprivileged = false;     // run as user and group 65534 (through setpriv)
  };
  // Starts the built program on the slave side (standard input, output and
  // error, as `streams` says) in a session of its own, with `arguments` and
  // the process's environment less TERM and NO_COLOR, plus `environment`
  // (NAME=value).
  pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
              Streams streams);
  // Starts it with all three streams on the slave side.
  pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    return Spawn(arguments, environment, Streams{});
  }

 private:
  // Waits up to `seconds` until `wanted` (given the unread output, how many
  // of its bytes to take, or npos to wait on) says, or the output ends; takes
  // at most `most` bytes of what came.
  std::string TakeWhen(const std::function<std::size_t(const std::string&)>& wanted, double seconds,
                       std::size_t most);
  // Moves up to `wait` seconds' worth of output into unread_, read here or
  // by the answering thread while it runs; false at the end.
  bool Fill(double wait);
  // The answering thread's work: reads the output into unread_ until the
  // query has come and been answered, the output ends or `wake_` is written.
  void Answer(std::string answer, double delay);

  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};  // a byte written to wake_[1] ends the answering thread
  std::string unread_;      // guarded by mutex_ while the thread runs
  std::atomic<bool> ended_{false};  // the master side read the end: no slave descriptor left
  std::thread answerer_;
  bool answering_ = false;  // the thread reads the output; guarded by mutex_
  std::mutex mutex_;
  std::condition_variable arrived_;  // new output in unread_, or the thread's end
};

// Waits for `pid` for up to `seconds`; returns the exit status, 128 + the
// signal that ended it, or -1 when it still runs (it is then killed with its
// session's process group, and the test fails naming it).
int WaitForProcess(pid_t pid, double seconds = 20);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
