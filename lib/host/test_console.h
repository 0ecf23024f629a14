// A console for tests: the screen model, a scripted keyboard and a record of
// everything shown. A key wait with nothing left in the script throws, which
// fails the test at once.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console.h"

namespace zep {

struct KeyScriptEmpty : std::logic_error {
  KeyScriptEmpty() : std::logic_error("the program waited for a key the test did not script") {}
};

class TestConsole final : public Console {
 public:
  // Queues keys: each byte of the text is one key press.
  void Type(std::string_view keys);
  // Queues an extended key (0, then its scan code).
  void TypeExtended(int scan_code);
  size_t KeysLeft() const { return keys_.size(); }

  // Every line that has left the screen (cleared, scrolled off, or still on
  // it at Finish), in order: the plain-text record of the run.
  const std::vector<std::string>& Transcript() const;
  // The transcript so far plus the lines on the screen now, as one text with
  // a newline after each line.
  std::string AllText() const;
  const std::vector<std::string>& Reports() const { return reports_; }
  int Bells() const { return bells_; }
  int Presents() const { return presents_; }

  void Report(std::string_view line) override { reports_.emplace_back(line); }

  // A person watches and types, unless the test says otherwise: a run from
  // cron or a pipe is SetWatched(false) (and its keys are a script).
  bool Watched() const override { return watched_; }
  bool KeysTyped() const override { return keys_typed_; }
  void SetWatched(bool on) {
    watched_ = on;
    if (!on) keys_typed_ = false;
  }
  void SetKeysTyped(bool on) { keys_typed_ = on; }
  int ViewRows() const override { return view_rows_; }
  void SetViewRows(int rows) { view_rows_ = rows; }

 protected:
  int NextKey() override;
  bool HasKey() override { return !keys_.empty(); }
  void Present() override { ++presents_; }
  void Bell() override { ++bells_; }
  void LineLeft(std::string_view line) override {
    lines_.append(line);
    lines_ += '\n';
    ends_.push_back(lines_.size() - 1);
  }

 private:
  std::deque<int> keys_;
  // The lines as they left, each followed by a newline (a restored screen
  // may hold that byte too: ends_ has where each line ends); split into
  // transcript_ only when a test asks for the transcript (most runs, the
  // fuzz targets' among them, never do).
  std::string lines_;
  std::vector<size_t> ends_;
  mutable std::vector<std::string> transcript_;
  std::vector<std::string> reports_;
  int bells_ = 0;
  int presents_ = 0;
  bool watched_ = true;
  bool keys_typed_ = true;
  int view_rows_ = kScreenRows;
};

}  // namespace zep
