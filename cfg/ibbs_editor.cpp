#include "ibbs_editor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/color.h"
#include "console/edit_line.h"
#include "console/keyboard.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "ibbs/ibbs_config.h"
#include "line_input.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

struct Field {
  const char* label;
  int input_col;
  uint8_t max_len;
};

// The order is the line order of the file and matches the letters A to I, so moving an entry moves
// a setting to another line.
constexpr std::array<Field, 9> kFields = {{
    {"`2A.Your Net Address [`%", 20, 30},
    {"`2B.The TO Net Address [`%", 22, 20},
    {"`2C.The Door Name [`%", 16, kDoorNameField},
    {"`2D.Net Mail Path [`%", 17, 20},
    {"`2E.Incoming files [`%", 18, 60},
    {"`2F.Unzipped Incoming Files [`%", 26, 45},
    {"`2G.Outbound dir (unzipped files) [`%", 33, 45},
    {"`2H.Outgoing files (zipped outfiles) [`%", 35, 45},
    {"`2I.Dir holding incoming zips [`%", 27, 45},
}};

void Draw(CfgSession& s, const std::vector<std::string>& lines) {
  Console& con = s.con();
  con.ClrScr();
  for (size_t i = 0; i < kFields.size(); ++i) {
    con.GotoXY(1, static_cast<int>(i) + 1);
    WriteColor(con, std::string(kFields[i].label) + lines[i] + "`2]");
  }
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  WriteColorLn(con, "`3[`@Q `3to exit `@? `3for help]");
  WriteColorLn(con, "");
  WriteColor(con, "`5Edit what ? [`!A-I`5] `!: ");
}

}  // namespace

void EditIbbsCfg(CfgSession& s) {
  Context& ctx = s.ctx;
  bool load = true;
  if (FileExists(ctx, kIbbsCfg)) {
    ctx.con.GotoXY(1, 13);
    ctx.con.ClrEol();
    WriteColor(ctx.con, "`2Create a new `%IBBS.CFG `2 now [`%Y n`2] ?");
    // A new file: the board's settings stay until the set-up has written
    // the new ones whole, so a set-up broken off loses nothing.
    if (ReadKeyFrom(ctx.con, "YN").key == 'Y') CreateIbbsConfig(ctx);
    else load = false;
  }
  if (load) LoadIbbsConfig(ctx);

  // The lines as they are on disk after every key (zepcfg holds no lock
  // while it waits for one), with the sysop's edits over them.
  std::vector<std::optional<std::string>> edited(kFields.size());
  std::vector<std::string> lines;
  const auto as_now = [&] {
    lines = ReadTextLines(ctx, kIbbsCfg, kFields.size());
    lines.resize(kFields.size());
    for (size_t i = 0; i < lines.size(); ++i)
      if (edited[i]) lines[i] = *edited[i];
  };
  for (;;) {
    as_now();
    Draw(s, lines);
    const KeyChoice choice = ReadKeyFrom(ctx.con, "ABCDEFGHIQ?");
    if (choice.key == 'Q') break;
    if (choice.key == '?') {
      ctx.con.ClrScr();
      ctx.con.SetForeground(2);
      ShowHelpScreen(s, "ibb");
      MessagePause(s);
      continue;
    }
    const size_t i = static_cast<size_t>(choice.position - 1);
    ctx.con.GotoXY(kFields[i].input_col, static_cast<int>(i) + 1);
    std::string text;
    EditLine(ctx, text, kFields[i].max_len, 15, 1, 0, 0, false, true, false, false, true, "");
    DropScanCode(ctx.con);
    // A door name is kept to what its field showed (see kDoorNameField),
    // cut before it is cleaned so that no blank ends it.
    if (i == 2) CleanInputTo(text, kDoorNameField);
    else CleanInput(text);
    if (!text.empty()) edited[i] = text;
  }
  as_now();
  std::string contents;
  for (const std::string& line : lines) contents += line + "\r\n";
  ReplaceFileContents(ctx, kIbbsCfg, "IBBS.$$$", contents);
  s.own_address = lines[0];
}

}  // namespace zep::cfg
