// What the editors read from the sysop: typed answers through EditLine in
// the editors' colours, plain lines, numbers; and a few texts they show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session.h"

namespace zep {
class Clock;
class Console;
}  // namespace zep

namespace zep::cfg {

struct AskOptions {
  char mask = 0;             // shown in place of each character ('*' for passwords)
  bool digits_only = false;  // only 0-9 and the point
  bool finish_when_full = true;
};

// One answer through EditLine at the cursor: white on blue, at most max
// characters, starting from initial. A cursor or function key ends it with
// initial as the answer.
std::string Ask(CfgSession& s, int max, std::string_view initial = {}, AskOptions options = {});

// The decimal conversion of a typed number: leading blanks skipped, an
// optional sign, digits to the end of the text, within 32 bits. Anything
// else, the empty text included, is no number.
std::optional<int32_t> ParseDecimal(std::string_view text);

// One asterisk for each character: a secret as it may be shown.
std::string Masked(std::string_view secret);

// Today's date as the editors store it: MM-DD-YYYY.
std::string TodayText(Clock& clock);

}  // namespace zep::cfg

namespace zep::cfg {

// The three-line box of a set-up menu's title: corners and lines of code
// page 437 at column 20, middle the text between the two vertical lines
// (31 columns).
void DrawTitleBox(Console& con, std::string_view middle);

// One key for a "[Y n]" save question: every key but N saves.
bool AnswerSaves(Console& con);

}  // namespace zep::cfg
