// The league site editor over site.dat (main menu "Edit Sites") and the new
// league (main menu "Create New League").
#include <string>
#include <vector>

#include "browser.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "host/exit.h"
#include "records/site_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

constexpr std::string_view kSiteFile = "site.dat";

// Builds a record that is already marked as in use; a hub value above 0 makes ShowSite label the
// site as a hub.
SiteRecord Site(std::string_view name, std::string_view location, std::string_view node, int16_t hub,
                std::string_view sysop) {
  SiteRecord r;
  r.SetBbsName(name);
  r.SetLocation(location);
  r.SetNodeNumber(node);
  r.SetHub(hub);
  r.SetSysopName(sysop);
  r.SetInUse(1);
  return r;
}

// A site's name as the co-ordinator check compares it: without surrounding
// blanks, in upper case.
std::string SiteNameForm(std::string_view bbs_name) {
  std::string form(bbs_name);
  CleanInput(form);
  return form;
}

// The board's name from the cleaned third line of zep.ctl: the text after
// the keyword BBSNAME (the whole line when it has no such keyword).
std::string BoardNameForm(std::string line) {
  CleanInput(line);
  constexpr std::string_view kKeyword = "BBSNAME";
  // The keyword must end the line or be followed by a blank: BBSNAME VEXHOLLOW gives VEXHOLLOW,
  // while a line starting with BBSNAMES is taken whole.
  if (line.starts_with(kKeyword) && (line.size() == kKeyword.size() || line[kKeyword.size()] == ' ')) {
    line = TrimChar(line.substr(kKeyword.size()), ' ');
  }
  return line;
}

// The state of one run of the editor.
struct SiteEditor {
  uint32_t in_use = 0;  // the records in use, shown in the header
};

void SayNoSiteInUse(Browser& b) {
  WriteColor(b.session().con(), "`4No site of site.dat is in use. ");
  MessagePause(b.session());
}

// Steps 1 to 5 of every start: false when the editor does not open.
bool StartSites(Browser& b, SiteEditor& ed) {
  // The order matters: site.dat is created when missing, zep.ctl gives this board's name, the file
  // goes to the browser, and then the co-ordinator check and the count read it through b.file().
  CfgSession& s = b.session();
  s.con().ClrScr();
  if (!FileExists(s.ctx, kSiteFile)) {
    // A new file holds a hub and one ordinary site, written back to back as two whole records.
    const SiteRecord two[] = {Site("Vexhollow", "Dorvale NY", "66:100/0 ", 1, "Morvandel"),
                              Site("Nowhere BBS", "Anytown USA", "66:100/1", 0, "John Doe")};
    std::vector<uint8_t> bytes;
    for (const auto& r : two) bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    CreateRecordFile(s.ctx, kSiteFile, bytes);
  }
  if (!FileExists(s.ctx, "zep.ctl")) return false;
  const auto lines = ReadTextLines(s.ctx, "zep.ctl", 3);
  const std::string board = BoardNameForm(lines.size() >= 3 ? lines[2] : std::string());
  b.Use(EditorFile::Open(s.ctx, kSiteFile, SiteRecord::kSize));
  // Refuses when a record with a hub number of 0 or less carries this board's name. With the
  // starting file, a board called Nowhere BBS is turned away and Vexhollow is let in. The in-use
  // flag plays no part.
  const bool refused = b.file()
                           .Find([&](uint32_t, std::span<const uint8_t> rec) {
                             return GetI16(rec.data(), SiteRecord::kHub) <= 0 &&
                                    SiteNameForm(GetString(rec.data(), SiteRecord::kBbsName, 40)) == board;
                           })
                           .has_value();
  if (refused) {
    WriteColor(s.con(), "`2You are not the Co-ordinator ");
    MessagePause(s);
    return false;
  }
  // Counted from 0 because the same SiteEditor serves every start.
  ed.in_use = 0;
  // Find serves as a plain loop: returning false each time makes it visit every record.
  b.file().Find([&](uint32_t, std::span<const uint8_t> rec) {
    if (rec[SiteRecord::kInUse] != 0) ++ed.in_use;
    return false;
  });
  if (ed.in_use == 0) {
    SayNoSiteInUse(b);
    return false;
  }
  return true;
}

void ShowSite(Browser& b, const SiteEditor& ed) {
  Console& con = b.session().con();
  const auto r = b.As<SiteRecord>();
  con.GotoXY(1, 1);
  con.ClrScr();
  // The first number is the record's index, the second the count of records in use, so unused
  // records raise the one and not the other.
  WriteColor(con, "`0EDITING THE BOARDS    SITE # [`#" + IntToStr(static_cast<int32_t>(b.current())) + "`0]  OF [`#" +
                      IntToStr(static_cast<int32_t>(ed.in_use)) + "`0]  " + (r.Hub() > 0 ? "`![`$HUB`!]" : ""));
  const std::pair<int, std::string> fields[] = {{3, "`41`$.`2BBS Name`$:`%" + r.BbsName()},
                                                {5, "`42`$.`2Location`$:`%" + r.Location()},
                                                {7, "`43`$.`2Sysop Name`$:`%" + r.SysopName()},
                                                {9, "`44`$.`2Node Number`$:`%" + r.NodeNumber()}};
  for (const auto& [row, text] : fields) {
    con.GotoXY(1, row);
    WriteColor(con, text);
  }
  con.GotoXY(1, 11);
  for (const char* line : {"`9(`%A`9)dd a site", "`9(`%1`9)edit bbs name    (`%2`9)edit location     (`%3`9)edit sysop name ",
                           "(`%4`9)edit node num    (`%]`9)up a board        (`%[`9)back a board",
                           "`9(`%F`9)irst Board       (`%Q`9)uit               (`%L`9)ast board"}) {
    WriteColorLn(con, line);
    con.WriteLn();
  }
  WriteColor(con, "`5Your Desire : ");
}

struct FieldEdit {
  int col, row, max;
};

Step EditField(Browser& b, char key) {
  CfgSession& s = b.session();
  auto r = b.As<SiteRecord>();
  // Column, row and width of each value, in step with ShowSite: the label 1.BBS Name: fills 11
  // columns, so its text starts at 12. Moving a line there means moving it here.
  constexpr FieldEdit kFields[] = {{12, 3, 40}, {12, 5, 40}, {14, 7, 40}, {15, 9, 10}};
  // Holds for keys 1 to 4 only, as the table has four entries; EditSites sends A to AddSite.
  const FieldEdit& f = kFields[key - '1'];
  const std::string initial = key == '1'   ? r.BbsName()
                              : key == '2' ? r.Location()
                              : key == '3' ? r.SysopName()
                                           : r.NodeNumber();
  s.con().WriteLn();
  s.con().GotoXY(f.col, f.row);
  const std::string typed = Ask(s, f.max, initial);
  if (!typed.empty()) {
    switch (key) {
      case '1': r.SetBbsName(typed); break;
      // The field takes 40 characters, but a location keeps 30.
      case '2': r.SetLocation(typed.substr(0, 30)); break;
      case '3': r.SetSysopName(typed); break;
      default: r.SetNodeNumber(typed); break;
    }
  }
  // An empty answer keeps the old text, yet the record is still marked in use and written. Record
  // 0 becomes a hub by any edit.
  r.SetInUse(1);
  if (b.current() == 0) r.SetHub(1);
  b.WriteCurrent(r);
  s.con().ClrScr();
  return Step::kShow;
}

Step AddSite(Browser& b, SiteEditor& ed) {
  CfgSession& s = b.session();
  WriteColor(s.con(), "`%DONE ");
  PauseMs(s.ctx.clock, 2000);
  s.con().ClrScr();
  const SiteRecord r = Site("New BBS", "Nowhere USA", "1:100/0", 0, "John Doe");
  // The new record is made the current one before Refresh, so that the browser moves to it. The
  // count goes up by hand because StartSites counts at the start only.
  b.set_current(b.file().Append(r.span()));
  b.Refresh();
  ++ed.in_use;
  return Step::kShow;
}

}  // namespace

void EditSites(CfgSession& s) {
  // The callbacks hold a reference to ed, so it has to outlive b.Run().
  SiteEditor ed;
  BrowserSetup setup{
      .record_size = SiteRecord::kSize,
      .keys = "1234AFLQ][",
      .next = ']',
      .prev = '[',
      .jump = 0,
      .quit = 'Q',
      .enter = std::nullopt,
      .start = [&ed](Browser& b) { return StartSites(b, ed); },
      .shown = [](std::span<const uint8_t> rec) { return rec[SiteRecord::kInUse] != 0; },
      .none_shown = SayNoSiteInUse,
      .show = [&ed](Browser& b) { ShowSite(b, ed); },
      .on_key = [&ed](Browser& b, char key) { return key == 'A' ? AddSite(b, ed) : EditField(b, key); },
  };
  Browser b(s, setup);
  b.Run();
}

void CreateNewLeague(CfgSession& s) {
  Console& con = s.con();
  con.GotoXY(1, 21);
  WriteColor(con, "`2create new league r u sure [`0Y n`2] : ");
  if (ReadKeyFrom(con, "YN").key == 'N') return;
  // Checked before anything is deleted: the record count of site.dat tells which user files to
  // look for, and the data path tells where.
  if (!FileExists(s.ctx, kSiteFile) || !FileExists(s.ctx, "dpath.dat")) {
    WriteColor(con, "`%Nothing Done! ");
    PauseMs(s.ctx.clock, 1000);
    return;
  }
  con.ClrScr();
  const std::string data_dir = ReadDataPath(s.ctx);
  auto sites = EditorFile::TryOpen(s.ctx, kSiteFile, SiteRecord::kSize);
  if (!sites) {
    // As the main menu's quit entry ends the program.
    con.SetBackground(0);
    con.ClrScr();
    EndProgram(0);
  }
  const uint32_t count = sites->Count();
  // One possible file for each site record, in use or not: three records mean users0.dat to
  // users2.dat. Missing ones are passed over.
  for (uint32_t k = 0; k < count; ++k) {
    const std::string name = data_dir + "\\users" + IntToStr(static_cast<int32_t>(k)) + ".dat";
    if (!FileExists(s.ctx, name)) continue;
    con.WriteLn();
    DeleteOrFail(s.ctx, name);
    WriteColorLn(con, "`2Removed file `%" + name);
  }
  // Closed first, since some systems do not delete an open file. site.dat goes after the user
  // files because its record count is what finds them.
  sites->Close();
  DeleteOrFail(s.ctx, kSiteFile);
  DeleteOrFail(s.ctx, "IBBS.CFG");
  con.WriteLn();
  WriteColor(con, "`2MAKE UR LEAGUE FROM THE CONFIG MENU");
  MessagePause(s);
  PauseMs(s.ctx.clock, 1200);
}

}  // namespace zep::cfg
