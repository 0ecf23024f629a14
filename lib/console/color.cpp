/*
 * Turns text with backtick codes into coloured console output or into plain text. WriteColor cuts
 * the text with ShortText before it looks for codes, so the codes count towards the limit, while
 * StripColorCodes cuts after removing them. StripColorCodes does not consult ColourCodeFor and
 * drops pairs that WriteColor would show.
 */
#include "color.h"

#include "host/console.h"
#include "text.h"

namespace zep {

std::optional<ColourCode> ColourCodeFor(char code) {
  switch (code) {
    case '0': return ColourCode{10, false};
    case '!': return ColourCode{11, false};
    case '@': return ColourCode{12, false};
    case '#': return ColourCode{13, false};
    case '$': return ColourCode{14, false};
    case '%': return ColourCode{15, false};
    case 'r': return ColourCode{4, true};
    case 'y': return ColourCode{14, true};
    default:
      // The digits stand for their own value, '7' giving 7; '0' is listed above because it means
      // 10.
      if (code >= '1' && code <= '9') return ColourCode{code - '0', false};
      return std::nullopt;
  }
}

void WriteColor(Console& con, std::string_view text) {
  std::string copy = ShortText(text);
  std::string_view rest = copy;
  std::string pending;  // text waiting to be written in the current colour
  for (;;) {
    size_t tick = rest.find('`');
    if (tick == std::string_view::npos) break;
    std::optional<ColourCode> code;
    if (tick + 1 < rest.size()) code = ColourCodeFor(rest[tick + 1]);
    if (!code) {
      // Not a code: the backtick is shown as it is and the scan goes on.
      pending.append(rest.substr(0, tick + 1));
      rest.remove_prefix(tick + 1);
      continue;
    }
    pending.append(rest.substr(0, tick));
    // Text collected so far must go out before the colour changes: in "`2Hi`%X" the "Hi" is
    // written in 2, then 15 is set for "X".
    if (!pending.empty()) con.Write(pending);
    pending.clear();
    con.SetForeground(code->foreground);
    con.SetBlink(code->blink);
    rest.remove_prefix(tick + 2);
  }
  pending.append(rest);
  if (!pending.empty()) con.Write(pending);
}

void WriteColorLn(Console& con, std::string_view text) {
  WriteColor(con, text);
  con.WriteLn();
}

std::string StripColorCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      ++i;  // the backtick and whatever follows it
      continue;
    }
    out += text[i];
  }
  return ShortText(out);
}

}  // namespace zep
