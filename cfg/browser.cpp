#include "browser.h"

#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_input.h"
#include "line_input.h"
#include "shared_steps.h"

namespace zep::cfg {

bool Browser::Start() {
  if (setup_.start && !setup_.start(*this)) return false;
  if (!file_) return false;
  const uint32_t count = file_->Count();
  // Must come before the subtraction, which would wrap around to 4294967295 for an empty file.
  if (count == 0) return false;
  last_ = count - 1;
  current_ = 0;
  return true;
}

bool Browser::Load() {
  for (;;) {
    file_->Read(current_, rec_);
    if (!setup_.shown || setup_.shown(rec_)) {
      passed_over_ = 0;
      return true;
    }
    ++passed_over_;
    if (current_ >= last_) return false;
    ++current_;
  }
}

void Browser::Run() {
  passed_over_ = 0;
  if (!Start()) return;
  for (;;) {
    if (!Load()) {
      s_.ctx.con.EndKeyWait();  // a start over may make files: under the lock
      // Passed over every record without one to show: starting over would
      // never end.
      if (passed_over_ > last_) {
        if (setup_.none_shown) setup_.none_shown(*this);
        return;
      }
      if (!Start()) return;
      continue;
    }
    setup_.show(*this);
    // A moving key only reads and shows: no run lock for it (zepcfg leaves
    // the lock while it waits for a key). Every other key takes it first.
    const char key = ReadKeyFromEndingLater(s_.ctx.con, setup_.keys).key;
    if (!OnlyMoves(key)) s_.ctx.con.EndKeyWait();
    if (setup_.line_after_key) s_.ctx.con.WriteLn();
    switch (Handle(key)) {
      case Step::kShow:
        break;
      case Step::kRestart:
        passed_over_ = 0;
        if (!Start()) return;
        break;
      case Step::kReturn:
        return;
    }
  }
}

void Browser::MoveBack() {
  if (!setup_.shown) {
    if (current_ > 0) --current_;
    return;
  }
  // Back to the nearest record shown before this one; none: stay.
  std::vector<uint8_t> probe(setup_.record_size);
  // Reads k - 1 so that the unsigned index never drops below zero, and into probe so that rec_
  // keeps the record on the screen.
  for (uint32_t k = current_; k > 0; --k) {
    file_->Read(k - 1, probe);
    if (setup_.shown(probe)) {
      current_ = k - 1;
      return;
    }
  }
}

bool Browser::OnlyMoves(char key) const {
  if (key == kEnter && setup_.enter) {
    if (*setup_.enter == EnterKey::kNextOrReturn && current_ == last_) return false;
    key = setup_.next;
  }
  if (key == 0 || key == setup_.quit) return false;
  if (key == setup_.jump && setup_.jump_prompt) return true;  // its prompt's keys only read too (Jump)
  return key == setup_.next || key == setup_.prev || key == setup_.first || key == setup_.last;
}


Step Browser::Handle(char key) {
  if (key == kEnter && setup_.enter) {
    if (*setup_.enter == EnterKey::kNextOrReturn && current_ == last_) return Step::kReturn;
    // Enter becomes the next key, so it wraps from the last record to record 0 as that key does.
    key = setup_.next;
  }
  if (key == setup_.quit) return Step::kReturn;
  if (key == setup_.next) {
    current_ = current_ >= last_ ? 0 : current_ + 1;
  } else if (key == setup_.prev) {
    MoveBack();
  } else if (key == setup_.first) {
    current_ = 0;
  } else if (key == setup_.last) {
    current_ = last_;
  } else if (key == setup_.jump && setup_.jump_prompt) {
    return Jump();
  } else if (setup_.on_key) {
    return setup_.on_key(*this, key);
  }
  return Step::kShow;
}

Step Browser::Jump() {
  Console& con = s_.ctx.con;
  const JumpPrompt& j = *setup_.jump_prompt;
  con.WriteLn();
  WriteColor(con, std::string(j.before_last) + IntToStr(static_cast<int32_t>(last_)) + std::string(j.after_last));
  std::string typed;
  {
    const KeyWaitEndsPutOff reading(con);  // a jump only moves: no run lock for its keys
    typed = j.plain_line ? ReadPlainLine(con) : Ask(s_, j.width, "", AskOptions{.digits_only = j.digits_only});
  }
  if (typed.empty()) return Step::kShow;
  const int64_t n = ParseDecimal(typed).value_or(0);
  if (n > static_cast<int64_t>(last_)) {
    WriteColor(con, "`@Number too high ");
    PauseMs(s_.ctx.clock, 1000);
    current_ = 0;
  } else if (n < 0) {
    WriteColor(con, "`@Number too low ");
    PauseMs(s_.ctx.clock, 1000);
    current_ = 0;
  } else {
    current_ = static_cast<uint32_t>(n);
  }
  return Step::kShow;
}

bool OpenOrSay(Browser& b, std::string_view name, std::string_view message) {
  CfgSession& s = b.session();
  auto file = EditorFile::TryOpen(s.ctx, name, b.setup().record_size);
  if (!file) {
    s.con().ClrScr();
    WriteColorLn(s.con(), message);
    MessagePause(s);
    return false;
  }
  b.Use(std::move(*file));
  return true;
}

std::string IndexMark(const Browser& b) {
  return "`3[`$" + IntToStr(static_cast<int32_t>(b.current())) + "`%-`$" +
         IntToStr(static_cast<int32_t>(b.last())) + "`3]";
}

std::string_view DeletedMark(bool in_use) { return in_use ? "" : "  `4[`@DELETED`4]"; }

Step MarkDeleted(Browser& b, std::string_view prompt, size_t in_use_offset) {
  Console& con = b.session().ctx.con;
  con.WriteLn();
  WriteColor(con, prompt);
  const char key = static_cast<char>(ReadOneKey(con));  // every key but Y keeps the record
  if (key != 'Y' && key != 'y') return Step::kShow;
  // record() is read-only, so the change is made in a copy; the next Load reads the marked record
  // back.
  std::vector<uint8_t> r(b.record().begin(), b.record().end());
  r[in_use_offset] = 0;
  b.file().Write(b.current(), r);
  return Step::kShow;
}

}  // namespace zep::cfg
