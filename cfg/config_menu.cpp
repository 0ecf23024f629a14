#include "config_menu.h"

#include <string>

#include "console/color.h"
#include "console/edit_line.h"
#include "console/keyboard.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/shared_file.h"
#include "game_files.h"
#include "helpers.h"
#include "ibbs_editor.h"
#include "line_input.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

void Draw(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  auto at = [&](int col, int row, const std::string& text) {
    con.GotoXY(col, row);
    WriteColor(con, text);
  };
  at(36, 1, "`2[`#ConfiG  MenU`2]");
  at(3, 2, "`5a`2] make/edit ctl file (`9zep.ctl`2) ");
  at(3, 3, "`5b`2] ansi files");
  at(3, 4, "`5c`2] data files");
  at(3, 5, "`5d`2] edit ibbs.cfg file");
  at(3, 6, "`5e`2] outbound files dir");
  at(3, 7, "`5f`2] inbound files dir");
  // Without a path file the item simply shows no bracket; of a longer file only the first line
  // appears.
  if (auto ansi = ReadPathFile(s.ctx, "apath.dat")) at(20, 3, "`2[`%" + *ansi + "`2]");
  if (auto data = ReadPathFile(s.ctx, "dpath.dat")) at(20, 4, "`2[`%" + *data + "`2]");
  at(3, 8, "`5g`2] edit/make setup file`2");
  // The flag is inverted: tfer.dat present means transfers are off.
  at(3, 10, std::string("`5i`2] vault transfers [`%") + (FileExists(s.ctx, "tfer.dat") ? "NO`2]" : "YES`2]"));
  at(3, 11, "`5j`2] read `%SYSOP `2doc file ");
  // Drawn last, because the key is awaited where this text ends: 27 visible characters from column
  // 3 leave the cursor at column 30. The colour codes take no cells.
  at(3, 13, "`2Your choice (`!Q for main`2) : ");
}

// A missing directory: asked, and made on any key but N.
void OfferToCreate(CfgSession& s, const std::string& path) {
  if (DirExists(s.ctx, path)) return;
  WriteColorLn(s.con(), "");
  WriteColor(s.con(), "`2Directory`% " + path + "`2 does not exists create it [y/n] :");
  int key = ReadOneKey(s.con());
  if (key != 'N' && key != 'n') MakeDirChain(s.ctx, path);
}

enum class DirKind { kOutbound, kInbound, kData };

void DirectoryPrompt(CfgSession& s, DirKind kind) {
  Console& con = s.con();
  const std::string g = s.GameDir();
  std::string def, file, prompt;
  uint8_t max = 78;
  switch (kind) {
    case DirKind::kOutbound:
      def = g + "/outfiles", file = "opath.dat", prompt = "`2Path to the outbound dir `5:`9", max = 70;
      break;
    case DirKind::kInbound:
      def = g + "/infiles", file = "mpath.dat", prompt = "`2Path to the inbound dir `5:`9 ";
      break;
    case DirKind::kData:
      def = g + "/data", file = "dpath.dat", prompt = "`2Path to the data directory `5:`9";
      con.ClrScr();
      break;
  }
  WriteColorLn(con, prompt);
  std::string path;
  EditLine(s.ctx, path, max, 15, 1, 0, 0, false, true, false, false, true, def);
  DropScanCode(con);
  // The field opens holding def, so this matters when it has been backspaced empty: the path file
  // then gets def, not a blank line.
  if (path.empty()) path = def;
  OfferToCreate(s, path);
  WritePathFile(s.ctx, file, path);
  // The editors take the new data directory from here on, as a start would.
  if (kind == DirKind::kData) s.data_dir = ReadDataPath(s.ctx);
  con.ClrScr();
  if (kind == DirKind::kData) {
    WriteUnpackScript(s.ctx, "pdata.bat", "data.zip", path);
    con.ClrScr();
  }
}

void AnsiPrompt(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  WriteColor(con, "`2Path to the `%ANSI `2files dir eg`0 c:\\door\\zep\\ansi `5:`9");
  std::string path = ReadPlainLine(con);
  // Unlike the other prompts this one has no default; Enter alone leaves apath.dat and pansi.bat
  // as they were.
  if (path.empty()) return;
  OfferToCreate(s, path);
  // One separator more, even behind one already typed; the separator the
  // path is written with.
  const char sep = path.find('/') != std::string::npos ? '/' : '\\';
  // Typed as /srv/art/ it is stored as /srv/art//, while a bare art gets a backslash. The script
  // below takes the path as typed.
  WritePathFile(s.ctx, "apath.dat", path + sep);
  WriteUnpackScript(s.ctx, "pansi.bat", "screens.zip", path);
  con.ClrScr();
}

void ExplainAndPrompt(CfgSession& s, DirKind kind) {
  Console& con = s.con();
  con.ClrScr();
  if (kind == DirKind::kOutbound) {
    WriteColorLn(con, "`2This should be the same path as the ibbs outfiles dir");
    WriteColorLn(con, "`2eg c:\\wildcat\\doors\\zep\\outfiles or whatever u have as");
    WriteColorLn(con, "`2the inter-bbs infiles dir.If ur not  interested in the inter-bbs");
    WriteColorLn(con, "`2stuff just make a dir called `%OUT`2 off the main zep dir.");
  } else {
    WriteColorLn(con, "`2This should be the same path as the ibbs infiles dir");
    WriteColorLn(con, "`2eg c:\\wildcat\\doors\\zep\\infiles or whatever u have as");
    WriteColorLn(con, "`2the inter-bbs infiles dir.If ur not interested in the inter-bbs");
    WriteColorLn(con, "`2stuff just make a dir called `%IN`2 off the main zep dir.");
  }
  // Four lines of text and these two blank ones put the prompt on row 7 and its field on row 8;
  // DirectoryPrompt clears the screen beforehand only for the data directory.
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  DirectoryPrompt(s, kind);
}

void ToggleVaultTransfers(CfgSession& s) {
  // Only the file's existence counts, so it is created empty, and toggling twice restores the
  // earlier state.
  if (FileExists(s.ctx, "tfer.dat")) DeleteOrFail(s.ctx, "tfer.dat");
  else DosFile::Open(s.ctx, "tfer.dat", DosFile::Mode::kCreate).Close();
}

// The board's own docs/sysop.doc, else the one the package installed; when
// there is neither, where it was looked for.
void ShowSysopDoc(CfgSession& s) {
  const std::optional<std::string> doc = FindSharedFile(s.ctx, "docs/sysop.doc");
  if (doc) {
    const std::string path = doc->front() == '/' ? *doc : s.GameDir() + "/" + *doc;
    RunHelper(s, "viewer.exe", "viewer", QuotedParameter(path));
    return;
  }
  Console& con = s.con();
  con.GotoXY(1, 15);
  WriteColorLn(con, "`4There is no sysop.doc; it is looked for as");
  for (const std::string& place : SharedFilePlaces(s.ctx, "docs/sysop.doc")) {
    WriteColor(con, "`%");
    con.WriteLn(place);
  }
  WriteColor(con, "`2Press a key. ");
  MessagePause(s);
  con.ClrScr();
}

}  // namespace

void ConfigMenu(CfgSession& s) {
  for (;;) {
    Draw(s);
    switch (ReadKeyFrom(s.con(), "ABCDEFGIJQ").key) {
      case 'A':
        RunHelper(s, "ddsetup.exe", "ddsetup", "");
        s.con().ClrScr();
        break;
      case 'B': AnsiPrompt(s); break;
      case 'C': DirectoryPrompt(s, DirKind::kData); break;
      case 'D': EditIbbsCfg(s); break;
      case 'E': ExplainAndPrompt(s, DirKind::kOutbound); break;
      case 'F': ExplainAndPrompt(s, DirKind::kInbound); break;
      case 'I': ToggleVaultTransfers(s); break;
      case 'J': ShowSysopDoc(s); break;
      case 'Q': return;
      default: break;  // G: nothing
    }
  }
}

}  // namespace zep::cfg
