/*
 * Gathers what the editors share for typed answers and small texts: Ask runs EditLine in fixed
 * colours, ParseDecimal turns such an answer into a number, and the others build or draw a text or
 * take one key. Nothing is kept here between calls.
 */
#include "editor_input.h"

#include <ctime>

#include "console/color.h"
#include "console/edit_line.h"
#include "host/clock.h"
#include "host/console.h"
#include "line_input.h"

namespace zep::cfg {

std::string Ask(CfgSession& s, int max, std::string_view initial, AskOptions options) {
  std::string result(initial);
  EditLine(s.ctx, result, static_cast<uint8_t>(max), 15, 1, options.mask, 0, false, true, false,
           options.digits_only, options.finish_when_full, initial);
  DropScanCode(s.con());
  return result;
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches the empty text, blanks alone and a sign with nothing behind it.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps a long run of digits from overflowing the 64 bits. 2147483648 itself
    // must pass, because with a minus sign it is valid; without one the range check below turns it
    // down.
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string Masked(std::string_view secret) { return std::string(secret.size(), '*'); }

std::string TodayText(Clock& clock) {
  std::time_t now = clock.Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d-%Y", &tm);
  return buf;
}

}  // namespace zep::cfg

namespace zep::cfg {

void DrawTitleBox(Console& con, std::string_view middle) {
  // Nineteen blanks put the left corner at column 20. middle is neither padded nor cut, so a text
  // that is not 31 columns wide moves the right line away from its corners.
  const std::string blanks(19, ' ');
  const std::string line(31, '\xC4');
  WriteColorLn(con, "`%" + blanks + "\xDA" + line + "\xBF");
  WriteColorLn(con, "`9" + blanks + "\xB3" + std::string(middle) + "\xB3");
  WriteColorLn(con, "`$" + blanks + "\xC0" + line + "\xD9");
}

bool AnswerSaves(Console& con) {
  const char key = static_cast<char>(ReadOneKey(con));
  return key != 'N' && key != 'n';
}

}  // namespace zep::cfg
