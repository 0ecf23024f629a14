// The one-record-at-a-time browser behind the editors of hack.dat,
// badboyz.dat, words.dat, trivia.dat and site.dat: it keeps the current and
// the last index, reads the shown record again after every key, moves on
// the moving keys and hands the editor's own keys (edit, add, delete...) to
// the editor. What differs between the editors is data in BrowserSetup and
// a few hooks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor_file.h"
#include "session.h"

namespace zep::cfg {

inline constexpr char kEnter = '\r';
inline constexpr char kEscape = 27;

// What happens after a key.
enum class Step {
  kShow,     // show the record at the (possibly new) current index
  kRestart,  // start the browser over: the start checks, record 0
  kReturn,   // close the file and return to the menu
};

enum class EnterKey {
  kNext,          // as the next key
  kNextOrReturn,  // next; on the last record return to the menu
};

struct JumpPrompt {
  std::string_view before_last;  // the prompt up to the last index
  std::string_view after_last;
  bool plain_line = false;       // read as a plain line, not with EditLine
  int width = 5;
  bool digits_only = false;
};

class Browser;

struct BrowserSetup {
  size_t record_size = 0;
  // Every key the browser accepts, upper-cased; others are ignored.
  std::string_view keys = {};
  // The moving keys (0: none).
  char next = 'N', prev = 'P', first = 'F', last = 'L', jump = 'J', quit = kEscape;
  std::optional<EnterKey> enter = EnterKey::kNext;
  std::optional<JumpPrompt> jump_prompt = {};
  bool line_after_key = false;  // a line break once the key is read

  // Runs at every start; false returns to the menu. It may give the file
  // (Browser::Use) anew; else the file given before Run is kept.
  std::function<bool(Browser&)> start = {};
  // Records not shown are passed over (forward); none: every record shows.
  std::function<bool(std::span<const uint8_t>)> shown = {};
  // Called when no record at all may be shown; the browser then returns.
  std::function<void(Browser&)> none_shown = {};
  // Draws the current record (Browser::record()).
  std::function<void(Browser&)> show = {};
  // The editor's own keys.
  std::function<Step(Browser&, char)> on_key = {};
};

class Browser {
 public:
  Browser(CfgSession& s, const BrowserSetup& setup) : s_(s), setup_(setup), rec_(setup.record_size) {}

  // Runs until the quit key (or an editor's kReturn). The file is given
  // with Use before Run or in the start hook.
  void Run();
  void Use(EditorFile file) { file_.emplace(std::move(file)); }

  CfgSession& session() { return s_; }
  const BrowserSetup& setup() const { return setup_; }
  EditorFile& file() { return *file_; }
  uint32_t current() const { return current_; }
  void set_current(uint32_t k) { current_ = k; }
  uint32_t last() const { return last_; }
  // The record count changed (an append): the last index again.
  void Refresh() { last_ = file_->Count() - 1; }

  std::span<const uint8_t> record() const { return rec_; }
  template <class R>
  R As() const {
    R r;
    std::copy(rec_.begin(), rec_.end(), r.bytes.begin());
    return r;
  }
  // Changes the shown record (not the file).
  template <class R>
  void Replace(const R& r) {
    std::copy(r.bytes.begin(), r.bytes.end(), rec_.begin());
  }
  // Writes a record back at the current index.
  template <class R>
  void WriteCurrent(const R& r) {
    file_->Write(current_, r.span());
  }

 private:
  bool Start();
  // Reads the current record; passes over records not shown. False when
  // the browser must start over.
  bool Load();
  // Whether the key only moves to another record (reads and shows).
  bool OnlyMoves(char key) const;
  Step Handle(char key);
  Step Jump();
  void MoveBack();

  CfgSession& s_;
  const BrowserSetup& setup_;
  std::optional<EditorFile> file_;
  std::vector<uint8_t> rec_;
  uint32_t current_ = 0;
  uint32_t last_ = 0;
  uint32_t passed_over_ = 0;  // records passed over since one was shown
};

// Opens a record file for the browser. When it cannot be opened: the screen
// cleared, the message as a line, MessagePause, and false.
bool OpenOrSay(Browser& b, std::string_view name, std::string_view message);

// The first options line under a record, the same in every browser.
inline constexpr std::string_view kOptionsLine =
    "`2Options`3: `0E`2dit, `0N`2ext, `0P`2rev,`0 F`2irst, `0L`2ast, `0J`2ump,";

// The header index "[current-last]" of the hacker-site and gangsta screens,
// and the mark of a record deleted with D.
std::string IndexMark(const Browser& b);
std::string_view DeletedMark(bool in_use);

// D in a browser whose delete only marks: asks with prompt (default N),
// and on Y sets the in-use byte at in_use_offset to 0 and writes the
// record back. The record stays shown.
Step MarkDeleted(Browser& b, std::string_view prompt, size_t in_use_offset);

}  // namespace zep::cfg
