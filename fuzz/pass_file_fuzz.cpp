// The access password pass.dat (the text-file set-up menu, option C first,
// then any keys) with any content. The current password (the file's first
// line) is never shown in clear; afterwards pass.dat is as it was or holds
// one new password without a line end: what the sysop typed, cleaned (no
// blanks around it, upper case, 1 to 255 characters: the line editor may
// give more than the 30 it is asked for), or the overlay's
// default when the file was made. No work file stays behind.
#include <string>

#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

constexpr std::string_view kDefault = "TOVEK";

std::string FirstLine(std::string_view text) {
  text = text.substr(0, text.find_first_of("\n\x1a"));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return std::string(text.substr(0, 255));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Cleaned(const std::string& p) {
  if (p.empty() || p.size() > 255 || p.front() == ' ' || p.back() == ' ') return false;
  for (char c : p)
    if ((c >= 'a' && c <= 'z') || c == '\r' || c == '\n') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  static const zep::cfg::OverlayResources overlay{.default_access_password = std::string(kDefault)};
  EditorInput in = SplitEditorInput(data, size);
  in.keys.insert(0, "C");
  const EditorRun run = RunEditor(dir, zep::cfg::MagazineStandSetup, "pass.dat", in, overlay, true);

  for (const std::string& n : run.names) {
    Expect(n == "pass.dat" || n == "text" || n == "xtext", ("a file the set-up should not leave: " + n).c_str());
  }
  if (!run.after) {
    Expect(!in.file.has_value(), "pass.dat is gone");
  } else if (run.after != in.file) {
    if (!Cleaned(*run.after) && !(!in.file && *run.after == kDefault)) {
      Fail("pass.dat holds one cleaned password", *run.after, "");
    }
  }

  // The password in clear on the screen: the same keys on a password of the
  // same length made of other characters must show it as often.
  if (!in.file) return 0;
  const std::string password = FirstLine(*in.file);
  if (password.size() < 4 || Count(run.screen, password) == 0) return 0;
  EditorInput other = in;
  std::string changed = password;
  for (char& c : changed) c = c == 'q' ? 'Q' : 'q';
  other.file = changed + in.file->substr(password.size());
  const EditorRun again = RunEditor(dir, zep::cfg::MagazineStandSetup, "pass.dat", other, overlay, true);
  if (Count(again.screen, password) < Count(run.screen, password)) {
    Fail("the current password shown in clear", password, std::string(password.size(), '*'));
  }
  return 0;
}
