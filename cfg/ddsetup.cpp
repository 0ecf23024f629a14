#include "ddsetup.h"

#include <array>

#include "console/color.h"
#include "console/edit_line.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "line_input.h"
#include "zep_ctl.h"

namespace zep::cfg {
namespace {

constexpr std::array<std::string_view, 3> kKeywords = {"SYSOPFIRST", "SYSOPLAST", "BBSNAME"};

// CtlValue is asked about this one line alone, so a line is dropped on saving by the same matching
// that reads it into the form.
bool IsKeywordLine(const std::string& line) {
  for (std::string_view k : kKeywords)
    if (CtlValue({line}, k)) return true;
  return false;
}

struct FormField {
  const char* label;
  uint8_t max_len;
  std::string CtlForm::*value;
};

// The labels start at column 3 and show 24 characters once their colour codes are taken out: 3 +
// 24 = 27. A label of another width needs a new value here.
constexpr int kValueCol = 27;
const std::array<FormField, 3> kFormFields = {{
    {"`0A`2] Sysop's first name : ", 30, &CtlForm::sysop_first},
    {"`0B`2] Sysop's last name  : ", 30, &CtlForm::sysop_last},
    {"`0C`2] Name of the board  : ", 50, &CtlForm::bbs_name},
}};

void Draw(Console& con, const CtlForm& form, bool exists) {
  con.SetAttr(0x07);
  con.ClrScr();
  con.SetBackground(1);
  con.GotoXY(1, 1);
  WriteColor(con, "`% DDSETUP `2- `%the door control file zep.ctl" + std::string(41, ' '));
  con.SetBackground(0);
  for (size_t i = 0; i < kFormFields.size(); ++i) {
    con.GotoXY(3, 4 + 2 * static_cast<int>(i));
    WriteColor(con, std::string("`2") + kFormFields[i].label + "`%" + form.*kFormFields[i].value);
  }
  con.GotoXY(3, 11);
  WriteColor(con, exists ? "`2The other lines of zep.ctl are kept as they are."
                         : "`2There is no zep.ctl yet: saving makes it.");
  con.GotoXY(3, 13);
  WriteColor(con, "`0S`2] Save and leave     `0Q`2] Leave without saving");
  con.GotoXY(3, 15);
  WriteColor(con, "`2Your choice `5: `%");
}

}  // namespace

CtlForm FormFromCtl(const std::vector<std::string>& lines) {
  return {CtlValue(lines, kKeywords[0]).value_or(""), CtlValue(lines, kKeywords[1]).value_or(""),
          CtlValue(lines, kKeywords[2]).value_or("")};
}

std::string CtlWithForm(const std::vector<std::string>& old_lines, const CtlForm& form) {
  std::string out = std::string(kKeywords[0]) + " " + form.sysop_first + "\r\n" + std::string(kKeywords[1]) + " " +
                    form.sysop_last + "\r\n" + std::string(kKeywords[2]) + " " + form.bbs_name + "\r\n";
  // A keyword that stands twice in the old file comes out once, because each of its old lines is
  // skipped.
  for (const std::string& line : old_lines)
    if (!IsKeywordLine(line)) out += line + "\r\n";
  return out;
}

}  // namespace zep::cfg

namespace zep {

int Ddsetup(Context& ctx) {
  using namespace cfg;
  Console& con = ctx.con;
  auto text = ReadSmallFile(ctx, kCtlFile);
  const bool exists = text.has_value();
  if (!exists && FileExists(ctx, kCtlFile)) {
    con.WriteLn("ddsetup: zep.ctl cannot be read.");
    return 1;
  }
  const std::vector<std::string> old_lines = exists ? SplitLines(*text) : std::vector<std::string>{};
  CtlForm form = FormFromCtl(old_lines);
  for (;;) {
    Draw(con, form, exists);
    const KeyChoice choice = ReadKeyFrom(con, "ABCSQ\x1b");
    if (choice.key == 'Q' || choice.key == '\x1b') break;
    if (choice.key == 'S') {
      if (form.sysop_first.empty() || form.sysop_last.empty() || form.bbs_name.empty()) {
        con.GotoXY(3, 17);
        WriteColor(con, "`4All three lines must be filled in before zep.ctl is saved. `2Press a key.");
        ReadOneKey(con);
        continue;
      }
      // The other lines as they are now: another run may have changed
      // zep.ctl while the form was open (ddsetup holds no lock at a key).
      const auto now = ReadSmallFile(ctx, kCtlFile);
      ReplaceFileContents(ctx, kCtlFile, "zep.$$$", CtlWithForm(now ? SplitLines(*now) : old_lines, form));
      break;
    }
    const FormField& f = kFormFields[static_cast<size_t>(choice.position - 1)];
    con.GotoXY(kValueCol, 4 + 2 * (choice.position - 1));
    std::string value;
    EditLine(ctx, value, f.max_len, 15, 1, 0, 0, false, true, false, false, false, form.*f.value);
    DropScanCode(con);
    // The line editor can give more than the field shows (typed after
    // Ctrl+S, characters are inserted): a value keeps what the field showed.
    value = TrimChar(value.substr(0, f.max_len), ' ');
    if (!value.empty()) form.*f.value = value;
  }
  con.SetAttr(0x07);
  con.ClrScr();
  return 0;
}

}  // namespace zep
