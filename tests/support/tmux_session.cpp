#include "support/tmux_session.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace zep::e2e {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(25);

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // On an all-blank row the search gives npos, and npos + 1 is 0, so the whole row is erased. In
    // a coloured row, blanks followed by an escape sequence stay.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

// Applies the parameters of one SGR sequence ("1;38;5;12").
void ApplySgr(CellStyle& st, std::string_view params) {
  std::vector<int> p;
  size_t pos = 0;
  // Running up to and including size() yields a last, empty parameter, which counts as 0: ""
  // becomes {0}, a reset, and "1;" becomes {1, 0}.
  while (pos <= params.size()) {
    size_t end = params.find(';', pos);
    if (end == std::string_view::npos) end = params.size();
    std::string_view part = params.substr(pos, end - pos);
    p.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    pos = end + 1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      st = CellStyle{};
    } else if (v == 1) {
      st.bold = true;
    } else if (v == 22) {
      st.bold = false;
    } else if (v == 5) {
      st.blink = true;
    } else if (v == 25) {
      st.blink = false;
    } else if (v >= 30 && v <= 37) {
      st.fg = v - 30;
    } else if (v == 39) {
      st.fg = -1;
    } else if (v >= 40 && v <= 47) {
      st.bg = v - 40;
    } else if (v == 49) {
      st.bg = -1;
    } else if (v >= 90 && v <= 97) {
      // Bright colours follow the eight normal ones: 94 gives 94 - 90 + 8 = 12.
      st.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      st.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? st.fg : st.bg) = p[i + 2];
      // Skips the two values just used. In "1;38;5;12" the foreground becomes 12, and without the
      // skip the 5 would be taken as blink.
      i += 2;
    }
  }
}

}  // namespace

CellStyle StyleAt(std::string_view row, int col) {
  CellStyle st;
  int seen = 0;  // characters passed
  for (size_t i = 0; i < row.size();) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      // Finds the letter that ends the sequence. Only 'm' changes the style; the others are
      // stepped over and take no column.
      size_t end = row.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string_view::npos) break;
      if (row[end] == 'm') ApplySgr(st, row.substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    // Sequences standing before a character have been applied by now, so st is that character's
    // style. Otherwise the whole character is passed, with its UTF-8 continuation bytes
    // (10xxxxxx), to count as one column.
    if (++seen == col) return st;
    ++i;
    while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) ++i;
  }
  return st;  // past the end of the row: what is in force there
}

int PaletteOfDos(int dos_colour) {
  // DOS has blue in bit 0 and red in bit 2, the terminal palette the other way round, so those
  // bits swap. Bright 8 is carried over: DOS 12 is 4 + 8 and becomes 1 + 8 = 9.
  static constexpr int kPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPalette[dos_colour & 7] + (dos_colour & 8);
}

// The command runs under a small sh: when it ends, its exit status goes to a
// file (tmux itself may miss the end of a pane's process under load) and the
// pane stays open with the last screen untouched.
constexpr const char* kWrapper =
    "f=$1; shift; trap : INT; \"$@\"; s=$?; echo $s > \"$f.tmp\"; mv \"$f.tmp\" \"$f\"; "
    "trap - INT; exec sleep 100000";

TmuxSession::TmuxSession(const std::vector<std::string>& argv, TmuxOptions options)
    : socket_(dir_.File("tmux.sock")),
      config_(dir_.File("tmux.conf")),
      status_file_(dir_.File("status")) {
  dir_.Write("tmux.conf",
             "set -g status off\n"
             "set -g history-limit 2000\n"
             "set -g default-terminal \"" + options.term + "\"\n");
  std::vector<std::string> args = {"new-session", "-d", "-s", "e2e", "-x",
                                   std::to_string(options.cols), "-y", std::to_string(options.rows)};
  if (!options.cwd.empty()) {
    args.push_back("-c");
    args.push_back(options.cwd);
  }
  // env(1) gives the command exactly this TERM and these variables, whatever
  // the server's own environment holds; a UTF-8 locale (as the terminal
  // speaks) unless the test names another.
  args.insert(args.end(), {"/usr/bin/env", "-u", "TMUX", "-u", "LC_ALL", "-u", "LC_CTYPE", "LANG=C.UTF-8",
                           "TERM=" + options.term});
  args.insert(args.end(), options.env.begin(), options.env.end());
  args.insert(args.end(), {"/bin/sh", "-c", kWrapper, "sh", status_file_});
  args.insert(args.end(), argv.begin(), argv.end());
  RunResult r = Tmux(args);
  started_ = r.exit_code == 0;
  if (!started_) error_ = "tmux new-session failed (" + std::to_string(r.exit_code) + "): " + r.err;
}

// Runs before the members are destroyed, so the socket in dir_ is still there to reach the server.
TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

RunResult TmuxSession::Tmux(std::vector<std::string> args) {
  // The private socket goes into every call, or the client would talk to the user's default
  // server.
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", config_});
  RunOptions options;
  // A name without '=' removes the variable, so tests started inside tmux do not pass on that
  // session.
  options.env = {"TMUX"};
  options.timeout = std::chrono::milliseconds(10000);
  return RunPiped(args, options);
}

std::string TmuxSession::Display(std::string_view format) {
  RunResult r = Tmux({"display-message", "-p", "-t", "e2e", std::string(format)});
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

// With -l tmux sends the characters themselves, so typing "Enter" gives five letters and not the
// key.
void TmuxSession::Type(std::string_view utf8) { Tmux({"send-keys", "-t", "e2e", "-l", std::string(utf8)}); }

std::string TmuxSession::Capture(bool colours) {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "e2e"};
  if (colours) args.push_back("-e");
  return Tmux(args).out;
}

std::vector<std::string> TmuxSession::Lines() { return SplitLines(Capture(false)); }

std::string TmuxSession::Row(int r) {
  auto lines = Lines();
  return r >= 1 && static_cast<size_t>(r) <= lines.size() ? lines[static_cast<size_t>(r - 1)] : "";
}

std::string TmuxSession::Text() { return Join(Lines()); }

std::string TmuxSession::ColourText() {
  return Join(SplitLines(Capture(true)));
}

CursorState TmuxSession::Cursor() {
  std::istringstream in(Display("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  CursorState c;
  int flag = 0;
  in >> c.col >> c.row >> flag;
  // tmux counts from 0, CursorState from 1. If tmux gives no answer the result is column 1, row 1,
  // not visible.
  ++c.col;
  ++c.row;
  c.visible = flag != 0;
  return c;
}

int TmuxSession::Pid() {
  // The pane's own process is the wrapper shell, and the command is its child. Once the shell has
  // turned into sleep it has no child, and pid stays -1.
  std::string shell = Display("#{pane_pid}");
  if (shell.empty()) return -1;
  std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
  int pid = -1;
  in >> pid;
  return pid;
}

std::string TmuxSession::LineModes() {
  // RunPiped gives stty no terminal of its own, so the pane's device must be named with -F.
  RunResult r = RunPiped({"stty", "-a", "-F", Display("#{pane_tty}")});
  return r.out;
}

bool TmuxSession::WaitForText(std::string_view text, Ms timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is looked at before the deadline, so even a zero timeout checks once. Rows are
    // joined with '\n', so text wrapped over two rows does not match.
    if (Text().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool TmuxSession::WaitForTextGone(std::string_view text, Ms timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Also true at once when the text has not appeared yet; wait for it to show first if that
    // matters.
    if (Text().find(text) == std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool TmuxSession::WaitForExit(Ms timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Ended()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

// Exit statuses are 0 or more, which leaves -1 free to mean still running.
bool TmuxSession::Ended() { return ExitStatus() >= 0; }

int TmuxSession::ExitStatus() {
  // The wrapper writes a temporary file and renames it, so this file is either absent or complete.
  // While it is absent the read fails and gives -1.
  std::ifstream in(status_file_);
  int status = -1;
  in >> status;
  return in ? status : -1;
}

}  // namespace zep::e2e
