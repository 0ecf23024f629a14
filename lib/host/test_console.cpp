/*
 * Feeds scripted keys first in, first out, and splits the recorded lines into a transcript only on
 * request.
 */
#include "test_console.h"

namespace zep {

void TestConsole::Type(std::string_view keys) {
  // Without the cast, a byte such as 0xE4 could be queued as a negative number instead of 228.
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

void TestConsole::TypeExtended(int scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

int TestConsole::NextKey() {
  if (keys_.empty()) throw KeyScriptEmpty();
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

const std::vector<std::string>& TestConsole::Transcript() const {
  // Resumes after the lines already split; with "ab\nc\n" and ends 2 and 4, the second starts at
  // 3, length 1.
  for (size_t i = transcript_.size(); i < ends_.size(); ++i) {
    const size_t from = i == 0 ? 0 : ends_[i - 1] + 1;
    transcript_.emplace_back(lines_, from, ends_[i] - from);
  }
  return transcript_;
}

std::string TestConsole::AllText() const {
  std::string text = lines_;
  const int last = LastShownRow();
  for (int r = 1; r <= last; ++r) text += RowText(r) + "\n";
  return text;
}

}  // namespace zep
