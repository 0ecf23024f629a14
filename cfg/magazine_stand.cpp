// The text-file set-up menu (main menu "Magazine Stand Setup"): the general
// and the x-rated text files, and the access password in pass.dat.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "line_input.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

constexpr std::string_view kPassFile = "pass.dat";
// pass.dat holds at most the 30 characters of the password field. The line
// editor can give more than the field shows (typed after Ctrl+S, characters
// are inserted): the password is cut to the field first and cleaned after,
// so that what is stored has no blanks around it.
constexpr size_t kPasswordMax = 30;

std::string AskPassword(CfgSession& s, bool line_after) {
  std::string password = Ask(s, kPasswordMax, "", AskOptions{.mask = '*'});
  if (line_after) s.con().WriteLn();
  CleanInputTo(password, kPasswordMax);
  return password;
}

void DrawMenu(Console& con) {
  con.ClrScr();
  DrawTitleBox(con, std::string(9, ' ') + "`#Text Filez Setup`9" + std::string(6, ' '));
  const std::pair<int, const char*> entries[] = {{6, "`%a`2] install general text files"},
                                                 {8, "`%b`2] install x-rated text files"},
                                                 {10, "`%c`2] change edit the access password"},
                                                 {12, "`%d`2] exit to main"}};
  for (const auto& [row, text] : entries) {
    con.GotoXY(21, row);
    WriteColorLn(con, text);
  }
  con.GotoXY(21, 14);
  WriteColor(con, "`2You  Wish To `0:`% ");
}

// pass.dat holds the password in clear, since the game reads it that way,
// so only its owner may read it: the replacement is owner-only whatever
// mode the earlier pass.dat had (its owner is kept). The work file is
// owner-only from its creation, so the password is never readable by others.
void WritePassword(CfgSession& s, const std::string& password) {
  FileReplacement out(s.ctx, kPassFile, "pass.$$$");
  out.SetMode(S_IRUSR | S_IWUSR);
  out.File().Append(password.data(), password.size());
  out.Commit();
}

void PasswordEditor(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  if (FileExists(s.ctx, kPassFile)) {
    const auto lines = ReadTextLines(s.ctx, kPassFile, 1);
    const std::string current = lines.empty() ? std::string() : lines[0];
    WriteColor(con, "`2The Current Password [`%" + Masked(current) + "`2]");
    con.WriteLn();
    con.WriteLn();
    WriteColor(con, "`2Enter a new  Password below.");
    con.WriteLn();
    const std::string password = AskPassword(s, true);
    if (password.empty()) {
      WriteColor(con, "`4Nothing Done. ");
    } else {
      WritePassword(s, password);
      con.WriteLn();
      WriteColor(con, "`2Password Changed to [`#" + Masked(password) + "`2] ");
    }
    PauseMs(s.ctx.clock, 2000);
    return;
  }
  std::string password = AskPassword(s, false);
  const bool typed = !password.empty();
  if (!typed) password = s.overlay.default_access_password;
  WritePassword(s, password);
  con.WriteLn();
  WriteColor(con, std::string(typed ? "`2Password set to [`#" : "`2Password set to [`%") + Masked(password) + "`2]");
  PauseMs(s.ctx.clock, 2000);
}

// Copies the *.txt files of a directory the sysop names into a directory of
// the data directory; a file already there is replaced only after a yes.
void InstallTextFiles(CfgSession& s, std::string_view kind, std::string_view subdir) {
  Console& con = s.con();
  con.ClrScr();
  con.WriteLn();
  WriteColorLn(con, "`2Install the " + std::string(kind) + " text files (`0*.txt`2) into the data directory's `%" +
                        std::string(subdir) + "`2.");
  con.WriteLn();
  WriteColor(con, "`2Copy them from which directory : ");
  const std::string from = CleanPath(Ask(s, 60));
  con.WriteLn();
  if (from.empty()) {
    WriteColor(con, "`4Nothing Done. ");
    PauseMs(s.ctx.clock, 1000);
    return;
  }
  if (!IsDirectory(s.ctx, from)) {
    WriteColor(con, "`%" + from + " `4is not a directory. ");
    MessagePause(s);
    return;
  }
  const std::string to = s.DataFile(subdir);
  MakeDirChain(s.ctx, to);
  int copied = 0;
  for (const std::string& name : ListMatching(HostPath(s.ctx, from), "*.TXT")) {
    const std::string source = from + "\\" + name;
    const std::string dest = to + "\\" + name;
    if (!FileExists(s.ctx, source)) continue;
    if (FileExists(s.ctx, dest)) {
      WriteColor(con, "`5Replace `%" + name + " `5[`$N y`5] : ");
      const int key = ReadOneKey(con);
      con.WriteLn();
      if (key != 'Y' && key != 'y') continue;
    }
    const uint8_t result = CopyFile(s.ctx, source, dest);
    if (result == kCopyOk) {
      ++copied;
      WriteColorLn(con, "`2Copied `%" + name);
    } else {
      WriteColorLn(con, "`4Could not copy `%" + name + " `4(" + IntToStr(result) + ")");
    }
  }
  con.WriteLn();
  WriteColor(con, "`$" + IntToStr(copied) + " `2text file(s) installed. ");
  MessagePause(s);
}

}  // namespace

void MagazineStandSetup(CfgSession& s) {
  Console& con = s.con();
  for (;;) {
    DrawMenu(con);
    const char key = ReadKeyFrom(con, "ABCDE").key;
    con.Write(std::string(1, key));
    PauseMs(s.ctx.clock, 500);
    switch (key) {
      case 'A': InstallTextFiles(s, "general", "text"); break;
      case 'B': InstallTextFiles(s, "x-rated", "xtext"); break;
      case 'C': PasswordEditor(s); break;
      case 'D': return;
      default: break;
    }
  }
}

}  // namespace zep::cfg
