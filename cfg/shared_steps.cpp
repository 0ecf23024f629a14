/*
 * Holds the pauses, text cleaning, status line and help output that the screens share. Typed text
 * passes through the cleaning steps before it is compared or stored. The status line fills the
 * overlay's template from the session, then cuts it to the room left on the row.
 */
#include "shared_steps.h"

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "host/console.h"

namespace zep::cfg {
namespace {

void TakeKey(Console& con) {
  if (con.ReadKey() == 0) con.ReadKey();  // the scan code of an extended key
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a value that contains the placeholder itself
  // cannot loop forever. The placeholder must not be empty.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The colour-coded text cut after `columns` visible characters.
std::string CutVisible(std::string_view text, size_t columns) {
  // Colour codes take no column: "`2ab`3cd" cut at 3 gives "`2ab`3c". A backtick without a known
  // code counts as a visible character.
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`' && i + 1 < text.size() && ColourCodeFor(text[i + 1])) {
      ++i;
      continue;
    }
    if (shown == columns) return std::string(text.substr(0, i));
    ++shown;
  }
  return std::string(text);
}

}  // namespace

void MessagePause(CfgSession& s) { TakeKey(s.con()); }

void ErrorPause(CfgSession& s) {
  if (PauseUnlessKey(s.con(), s.ctx.clock, kErrorPauseMs)) TakeKey(s.con());
}

void StatusLine(CfgSession& s) {
  std::string text = s.overlay.status_text;
  // The values are shown as they are: a backtick in them is no colour code.
  auto plain = [](std::string v) {
    if (v.empty()) return std::string("-");
    for (char& c : v)
      if (c == '`') c = '\'';
    return v;
  };
  ReplaceAll(text, "{board}", plain(s.board_name));
  ReplaceAll(text, "{address}", plain(s.own_address));
  ReplaceAll(text, "{data}", plain(s.data_dir));
  const int col = s.con().WhereX();
  // From column 3 of an 80-column screen this leaves 77 characters, ending at column 79, so the
  // last column stays free.
  const size_t room = col <= kScreenCols ? static_cast<size_t>(kScreenCols - col) : 0;
  WriteColor(s.con(), CutVisible(text, room));
}

void CleanInput(std::string& text) { text = UpperCaseCp437(TrimChar(text, ' ')); }

void CleanInputTo(std::string& text, size_t max) {
  if (text.size() > max) text.resize(max);
  CleanInput(text);
}

void ShowHelpScreen(CfgSession& s, std::string_view name) {
  // Names are looked up in lower case, but the message repeats the name as given.
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto it = s.overlay.help.find(key);
  if (it == s.overlay.help.end()) {
    WriteColorLn(s.con(), "`2There is no help for " + std::string(name) + " in the overlay.");
    return;
  }
  for (const std::string& line : it->second) WriteColorLn(s.con(), line);
}

}  // namespace zep::cfg
