// The IGM manager over mod.dat (main menu "The IGM Manager"): install, edit,
// list and delete the doors and in-game modules of the Dock.
#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_file.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "line_input.h"
#include "records/mod_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

constexpr std::string_view kModFile = "mod.dat";
constexpr std::string_view kKolver = "`9Kolver(s) [`!Zuv Irer`9] MOD installation ";
constexpr std::string_view kDropFilePrompt = "`2enter the dropfile name (`0door.sys or dorinfo`2) `%abort `2 to exit`2: ";

// Names may hold colour codes, which take no room on screen. Prompts, the list and the match with
// built-in titles use this plain form, so a name coloured letter by letter still reads BRE.
std::string ShownName(const ModRecord& r) { return StripColorCodes(r.Name()); }

// Gives a copy: a change to it reaches mod.dat when the caller writes the record back. k must be
// below the file's Count().
ModRecord RecordAt(EditorFile& f, uint32_t k) {
  ModRecord r;
  f.Read(k, r.span());
  return r;
}

// What an installation does next.
enum class Next { kMenu, kMainMenu };

void DrawMenu(Console& con) {
  con.ClrScr();
  DrawTitleBox(con, std::string(8, ' ') + "`%IGM SETUP`9" + std::string(14, ' '));
  const std::pair<int, const char*> entries[] = {{6, "`2[`%a`2] add a mod"},
                                                 {8, "`2[`%b`2] edit"},
                                                 {10, "`2[`%c`2] list mods"},
                                                 {12, "`2[`%d`2] delete"},
                                                 {14, "`2You wish to (`0q to exit`2) : "}};
  for (const auto& [row, text] : entries) {
    con.GotoXY(1, row);
    WriteColor(con, text);
  }
}

// The installation dialogue, for a door (kind 1) or an IGM (kind 0).
Next InstallDialogue(CfgSession& s, EditorFile& file, uint8_t kind, const std::string& game_dir) {
  // The answers are gathered in r, and no record is written before the final question is passed,
  // so breaking off earlier loses nothing. No name goes back to the main menu; an empty path,
  // command line, read directory or drop file path goes back to the manager's menu.
  Console& con = s.con();
  ModRecord r;
  con.ClrScr();
  con.WriteLn();
  WriteColorLn(con, kKolver);
  con.WriteLn();
  WriteColor(con, "`2Enter the door's name : ");
  const std::string name = Ask(s, 32);
  if (name.empty()) return Next::kMainMenu;
  r.SetName(name);
  const std::string shown = ShownName(r);

  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2enter the full `0path`2 to this door (eg c:\\door\\bre)");
  // Cut to the record's 50 characters before the trailing backslashes go:
  // the line editor can give more than its field shows (typed after Ctrl+S,
  // characters are inserted), and the stored path never ends in one.
  const std::string path = TrimRightChar(UpperCaseCp437(Ask(s, 50)).substr(0, 50), '\\');
  // Also true for an answer made of backslashes alone, which the trim has emptied.
  if (path.empty()) return Next::kMenu;
  r.SetPath(path);

  con.WriteLn();
  WriteColorLn(con, "`2enter the Command Line eg (`0call start.bat * `2) calls lord");
  WriteColor(con, "`5Here : ");
  const std::string command = Ask(s, 60);
  if (command.empty()) return Next::kMenu;
  r.SetCommandLine(command);

  con.WriteLn();
  std::string drop;
  for (;;) {
    WriteColorLn(con, kDropFilePrompt);
    con.WriteLn();
    // CleanInputTo trims and upper-cases, so Enter on the proposal gives DOOR.SYS and a typed
    // abort matches ABORT below. An emptied field asks again.
    drop = Ask(s, 30, "door.sys ");
    CleanInputTo(drop, 30);
    if (!drop.empty()) break;
    r.SetDropFileType("door.sys");
  }
  if (drop == "ABORT") return Next::kMenu;
  r.SetDropFileType(drop);

  con.WriteLn();
  WriteColorLn(con, "`2Dadiviz reads the drop file from (eg c:\\door\\zep) ");
  const std::string read_dir = Ask(s, 45, game_dir);
  if (read_dir.empty()) return Next::kMenu;
  r.SetDropReadDir(read_dir);

  con.WriteLn();
  WriteColorLn(con, "`%" + shown + "`2 reads the drop file from ?");
  WriteColorLn(con, "`2enter the path to the drop file eg(`0c:\\door\\lord) ");
  const std::string drop_path = Ask(s, 60, path);
  if (drop_path.empty()) return Next::kMenu;
  r.SetDropFilePath(drop_path);

  con.ClrScr();
  con.WriteLn();
  WriteColorLn(con, kKolver);
  con.WriteLn();
  WriteColorLn(con, "`2Describe [`%" + shown + "`2] line 1 (enter for N/A)");
  r.SetDesc1(Ask(s, 75));
  con.WriteLn();
  WriteColorLn(con, "`2Describe [`%" + shown + "`2] line 2 (enter for N/A)");
  r.SetDesc2(Ask(s, 75));

  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2enter the author's name : ");
  r.SetAuthor(Ask(s, 30));

  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2What version of [`%" + shown + "`2] is this ? ");
  const std::string version = Ask(s, 6);
  r.SetVersion(version.empty() ? "N/A" : version);

  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2Is this a registered door [`%Y n`2] :");
  // Enter counts as yes: of the three keys, N alone stores 0.
  r.SetRegistered(ReadKeyFrom(con, "\rYN").key == 'N' ? 0 : 1);

  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2how would you rate this mod on a scale of one to ten ");
  WriteColorLn(con, "`20 = no opinion 1 = below average and 10 = excellent :");
  // The field does not end by itself at two characters, so Enter closes both 7 and 10 and is not
  // left over for the comment question.
  const std::string grade = Ask(s, 2, "5", AskOptions{.finish_when_full = false});
  r.SetGrade(grade.empty() ? "5" : grade);

  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2enter your comment below ");
  WriteColorLn(con, "`2(`0perhaps credit a user for registering`2) ");
  const std::string comment = Ask(s, 75, "Registered by Jone Doe!");
  // Two characters or fewer count as no comment: ok becomes N/A, while fun is kept.
  r.SetComment(comment.size() > 2 ? comment : "N/A");

  con.WriteLn();
  WriteColorLn(con, "`2enter a password for this mod (`0enter = no password) : ");
  WriteColor(con, "`2Password := <> ");
  std::string password = Ask(s, 30, "NONE", AskOptions{.mask = '*'});
  CleanInputTo(password, 30);
  r.SetPassword(password.empty() ? "NONE" : password);
  r.SetKind(kind);

  con.ClrScr();
  auto line = [&](const std::string& text) {
    WriteColorLn(con, text);
    con.WriteLn();
  };
  // The summary reads the values back from r, so it shows what will be stored and not what was
  // typed.
  line("`2Name : `0 " + shown);
  line(kind == 1 ? "`2Type : `0Door" : "`2Type : `0IGM");
  line("`2Author :`0 " + r.Author());
  line("`2Version:`0 " + r.Version());
  line("`2Password:`0 " + Masked(r.Password()));
  line("`2Path   :`0 " + r.Path());
  line("`2Command Line : `0" + r.CommandLine());
  line("`2Drop File    : `0" + r.DropFileType());
  if (!r.Desc1().empty()) line("`2" + r.Desc1());
  if (!r.Desc2().empty()) line("`2" + r.Desc2());
  con.WriteLn();
  WriteColor(con, "`2Drop File Path   : `0" + r.DropFilePath());
  con.WriteLn();
  WriteColor(con, "`5Install this MOD ? : [`%Y n`5] : ");
  if (ReadKeyFrom(con, "YN").key == 'N') return Next::kMenu;

  r.SetInUse(1);
  // The fields the game keeps start afresh, and the edit date stays empty until EditLetter sets
  // one.
  r.ResetGameFields();
  r.SetInstallDate(TodayText(s.ctx.clock));
  r.SetEditDate("");
  // Takes the lowest record whose in-use byte is 0: with records 2 and 3 deleted, the new mod goes
  // into 2. After that the old mod can no longer be undeleted.
  const auto slot = file.Find([](uint32_t, std::span<const uint8_t> rec) { return rec[ModRecord::kInUse] == 0; });
  if (slot) {
    // The slot's bytes that no field covers stay as they are.
    ModRecord old = RecordAt(file, *slot);
    // Covers bytes 557 to 632, 76 in all, and has to come before the write, which replaces the
    // whole record.
    for (size_t i = 557; i < 633; ++i) r.bytes[i] = old.bytes[i];
    file.Write(*slot, r.span());
    con.ClrScr();
    con.GotoXY(1, 1);
    WriteColor(con, "`%Found an empty slot.");
    PauseMs(s.ctx.clock, 1000);
    con.GotoXY(1, 2);
    WriteColor(con, "`2Installing New Mod`# " + shown + "`2 hold on ..");
  } else {
    // No deleted record to reuse, so the file grows by one and the existing indexes stay valid.
    file.Append(r.span());
    con.ClrScr();
    con.GotoXY(2, 1);
    WriteColor(con, "`%Installing a New Mod`# " + shown + " `%..");
  }
  PauseMs(s.ctx.clock, 1200);
  return Next::kMenu;
}

Next AddMod(CfgSession& s, const std::string& game_dir) {
  Console& con = s.con();
  // A new file has no records, so the first mod installed becomes record 0.
  if (!FileExists(s.ctx, kModFile)) CreateRecordFile(s.ctx, kModFile, {});
  auto file = EditorFile::TryOpen(s.ctx, kModFile, ModRecord::kSize);
  if (!file) {
    WriteColor(con, "`%Error <> bad or missing `9Mod.Dat `%aborting setup.");
    ErrorPause(s);
    return Next::kMenu;
  }
  WriteColorLn(con, kKolver);
  con.WriteLn();
  WriteColor(con, "`2Is this program a `$D`2OOR or an `$I`2GM ? [`%D I`2] : ");
  const uint8_t kind = ReadKeyFrom(con, "DI").key == 'D' ? 1 : 0;
  return InstallDialogue(s, *file, kind, game_dir);
}

// One letter of the edit menu that asks for a new text.
struct FieldEdit {
  // CurrentValue and Store choose by the same letter, so a new entry needs a case in both; without
  // one it would show and overwrite the comment, which is their default.
  char letter;
  const char* shown;        // the label before the current value
  const char* prompt;
  bool prompt_line;         // the prompt is a line of its own
  int max;
  const char* prefill;
  bool sets_edit_date;
};

// H, M and N have no entry, because EditLetter deals with them before it searches here. C and L
// are the two whose changes leave the edit date alone.
constexpr FieldEdit kFieldEdits[] = {
    {'A', "`2Current Name:", "`2New Name: ", false, 50, "", true},
    {'B', "`2First Description Line:", "`2New Desc (a): ", true, 75, "", true},
    {'C', "`2Second Description Line: ", "`2New Desc(b): ", true, 75, "", false},
    {'D', "`2Author's Name:", "`2New Name: ", false, 30, "Morvandel", true},
    {'E', "`2Path: ", "`2New Path: ", false, 60, "", true},
    {'F', "`2Path To Drop file: ", "`2New Drop file Path: ", false, 60, "", true},
    {'G', "`2Current Command Line:", "`2New Command Line: ", true, 60, "", true},
    {'I', "`2Current Version Info:", "`2New Version Info: ", true, 10, "", true},
    {'J', "`2Current Password: ", "`2New Password Enter = No change : ", true, 30, "", true},
    {'K', "`2Your Current Grade : ", "`2How would you rate this mod on a scale of one to ten ", true, 2, "", true},
    {'L', "`2Your Current Comment String :", "`2New Comment: ", true, 75, "", false},
};

std::string CurrentValue(const ModRecord& r, char letter) {
  switch (letter) {
    case 'A': return ShownName(r);
    case 'B': return r.Desc1();
    case 'C': return r.Desc2();
    case 'D': return r.Author();
    case 'E': return r.Path();
    case 'F': return r.DropFilePath();
    case 'G': return r.CommandLine();
    case 'I': return r.Version();
    case 'J': return Masked(r.Password());
    case 'K': return r.Grade() == "0" ? "9Zero" : "`9" + r.Grade();
    default: return r.Comment();
  }
}

// Changes the record in memory only; Done writes it to the file.
void Store(ModRecord& r, char letter, const std::string& v) {
  switch (letter) {
    case 'A': r.SetName(v); break;
    case 'B': r.SetDesc1(v); break;
    case 'C': r.SetDesc2(v); break;
    case 'D': r.SetAuthor(v); break;
    case 'E': r.SetPath(v); break;
    case 'F': r.SetDropFilePath(v); break;
    case 'G': r.SetCommandLine(v); break;
    case 'I': r.SetVersion(v); break;
    case 'J': r.SetPassword(v); break;
    case 'K': r.SetGrade(v); break;
    default: r.SetComment(v); break;
  }
}

// Writes the whole record before it reports success, then pauses so that the message can be read
// before the menu clears the screen.
void Done(CfgSession& s, EditorFile& file, uint32_t k, const ModRecord& r, std::string_view text = "`#DONE") {
  file.Write(k, r.span());
  WriteColor(s.con(), text);
  PauseMs(s.ctx.clock, 700);
}

void NothingDone(CfgSession& s, std::string_view text = "`%Nothing Done") {
  WriteColor(s.con(), text);
  PauseMs(s.ctx.clock, 1000);
}

// r is EditMenu's copy of record k. A change counts once Done writes it; the other ways out leave
// the file alone, and EditMenu reads the record again for its next round.
void EditLetter(CfgSession& s, EditorFile& file, uint32_t k, ModRecord& r, char letter) {
  Console& con = s.con();
  con.WriteLn();
  if (letter == 'H') {
    WriteColorLn(con, "`2Current Registration Status:");
    WriteColorLn(con, r.Registered() != 0 ? "`9Registered" : "`9Unregistered");
    con.WriteLn();
    WriteColorLn(con, "`2New Status enter `0registered `2or `0unregistered `2: ");
    std::string status = Ask(s, 12, "REGISTERED");
    CleanInput(status);
    if (status.empty()) status = "REGISTERED";
    // Cleaned text is in upper case, so ReGiStErEd passes; any other word, such as maybe, changes
    // nothing.
    if (status != "REGISTERED" && status != "UNREGISTERED") return NothingDone(s);
    r.SetRegistered(status == "REGISTERED" ? 1 : 0);
    r.SetEditDate(TodayText(s.ctx.clock));
    return Done(s, file, k, r);
  }
  if (letter == 'M') {
    con.WriteLn();
    WriteColorLn(con, kDropFilePrompt);
    con.WriteLn();
    // Upper-casing lets abort match however it is typed. This letter leaves the edit date as it
    // is.
    const std::string drop = UpperCaseCp437(Ask(s, 30, "door.sys"));
    if (drop == "ABORT") return;
    r.SetDropFileType(drop.empty() ? "door.sys" : drop);
    return Done(s, file, k, r);
  }
  if (letter == 'N') {
    // DeleteMod clears just the in-use flag, so setting it brings the record back with its other
    // fields. A data file deleted along with a built-in module is not made again here.
    if (r.InUse() != 0) return NothingDone(s, "`%Nothing To Do");
    r.SetInUse(1);
    return Done(s, file, k, r, "`#UNDELETED");
  }
  for (const FieldEdit& f : kFieldEdits) {
    if (f.letter != letter) continue;
    if (letter == 'J') {
      WriteColorLn(con, f.shown);
      WriteColorLn(con, CurrentValue(r, letter));
    } else if (letter == 'K') {
      WriteColorLn(con, std::string(f.shown) + CurrentValue(r, letter));
    } else if (letter == 'A') {
      WriteColorLn(con, std::string(f.shown) + "`9" + CurrentValue(r, letter));
    } else {
      WriteColorLn(con, f.shown);
      WriteColorLn(con, "`9" + CurrentValue(r, letter));
    }
    if (f.prompt_line) {
      WriteColorLn(con, f.prompt);
    } else {
      WriteColor(con, f.prompt);
    }
    if (letter == 'K') WriteColorLn(con, "`20 = no opinion 1 = below average and 10 = excellent :");
    if (letter == 'F') con.WriteLn();
    std::string typed = Ask(s, f.max, f.prefill, AskOptions{.mask = letter == 'J' ? '*' : '\0'});
    if (letter == 'L') CleanInput(typed);
    // Enter on an empty field means no change, so none of the letters in the table can blank a
    // value.
    if (typed.empty()) return NothingDone(s);
    Store(r, letter, typed);
    if (f.sets_edit_date) r.SetEditDate(TodayText(s.ctx.clock));
    return Done(s, file, k, r);
  }
}

void EditMenu(CfgSession& s, EditorFile& file, uint32_t k) {
  Console& con = s.con();
  for (;;) {
    // Read afresh each round, so the heading and the star for a deleted record follow the last
    // edit, and a change that was not written is dropped.
    ModRecord r = RecordAt(file, k);
    const std::string shown = ShownName(r);
    con.ClrScr();
    WriteColor(con, "`2The [`9Dock`2] Edit Menu   [");
    WriteColor(con, "`!" + shown + "`2]  ");
    if (r.InUse() == 0) WriteColor(con, "`4*");
    con.WriteLn();
    for (const std::string& line :
         {std::string("`2[`%a`2] Program name"), std::string("`2[`%b`2] Description (a)"),
          std::string("`2[`%c`2] Description (b)"), std::string("`2[`%d`2] Author's Name"),
          "`2[`%e`2] Path to [`%" + shown + "`2]", std::string("`2[`%f`2] locked baudrate  "),
          std::string("`2[`%g`2] Command line"), std::string("`2[`%h`2] Registration status"),
          std::string("`2[`%i`2] Version Info"), std::string("`2[`%j`2] Password"), std::string("`2[`%k`2] Your Grade"),
          std::string("`2[`%l`2] Your Comment"), std::string("`2[`%m`2] Drop file type"),
          std::string(r.InUse() != 0 ? "`2[`%n`2] Undelete" : "`2[`$n`2] Undelete")}) {
      WriteColorLn(con, line);
    }
    con.WriteLn();
    con.WriteLn();
    WriteColor(con, "`2edit which `%letter `2[`4x`2] = exit `0: ");
    const char letter = ReadKeyFrom(con, "ABCDEFGHIJKLMNX").key;
    if (letter == 'X') return;
    EditLetter(s, file, k, r, letter);
  }
}

void EditMod(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  con.WriteLn();
  WriteColor(con, "`2enter full or partial name of mod to edit : ");
  // Both sides of the search are in upper case, so bre finds a mod whose coloured name shows as
  // BRE Door.
  const std::string search = UpperCaseCp437(Ask(s, 20));
  if (search.empty() || !FileExists(s.ctx, kModFile)) return;
  auto file = EditorFile::TryOpen(s.ctx, kModFile, ModRecord::kSize);
  if (!file) {
    con.WriteLn();
    WriteColor(con, "`%Error <> bad or missing `4Mod.Dat `%aborting..");
    ErrorPause(s);
    return;
  }
  const uint32_t count = file->Count();
  if (count == 0) return;
  // Find stops on a true result for three different reasons; this tells them apart.
  enum class Answer { kNone, kYes, kExit, kNotFound } answer = Answer::kNone;
  // The predicate is the dialogue itself: records are offered in file order, true ends the walk
  // and false goes on to the next. Deleted records are offered too, which is how letter N of the
  // edit menu can reach them.
  const auto chosen = file->Find([&](uint32_t k, std::span<const uint8_t> rec) {
    const std::string shown = StripColorCodes(GetString(rec.data(), ModRecord::kName, 50));
    if (UpperCaseCp437(shown).find(search) == std::string::npos) return false;
    con.GotoXY(1, 5);
    WriteColor(con, "`2Is it`# " + shown + "`2 (`5Y`2es `5N`2o `5E`2xit) [`%Y`2] `0: ");
    const char key = ReadKeyFrom(con, "\rENY").key;
    if (key == 'E') {
      answer = Answer::kExit;
      return true;
    }
    // Declining the last record ends the search here: with three records, N at index 2 sets
    // kNotFound, while N at 0 or 1 goes on.
    if (key == 'N') {
      con.GotoXY(1, 5);
      con.ClrEol();
      if (k + 1 < count) return false;
      answer = Answer::kNotFound;
      return true;
    }
    answer = Answer::kYes;
    return true;
  });
  // Exit and kNotFound also return true from the predicate, so chosen then holds an index; both
  // must be ruled out before it is used.
  if (answer == Answer::kExit) return;
  if (answer == Answer::kNotFound) {
    con.WriteLn();
    WriteColor(con, "`9[`4Mod Not Found`9] ");
    MessagePause(s);
    return;
  }
  // Reached when no record matched, or when one was declined and no later one matched.
  if (!chosen) {
    con.WriteLn();
    WriteColor(con, "`4Mod not found ");
    MessagePause(s);
    return;
  }
  EditMenu(s, *file, *chosen);
}

// Deleting keeps the record and clears its in-use flag, so indexes do not shift, EditLetter can
// undelete it and InstallDialogue can reuse it.
void DeleteMod(CfgSession& s) {
  Console& con = s.con();
  auto bad_file = [&] {
    con.GotoXY(6, 19);
    WriteColor(con, "`%Error <> bad or missing `9Mod.Dat `%aborting..");
  };
  auto file = FileExists(s.ctx, kModFile) ? EditorFile::TryOpen(s.ctx, kModFile, ModRecord::kSize) : std::nullopt;
  if (!file) {
    bad_file();
    ErrorPause(s);
    return;
  }
  // One installed mod is enough to go on. The test also keeps an empty file from reaching the
  // index question, where last would be -1.
  const bool any = file->Find([](uint32_t, std::span<const uint8_t> rec) { return rec[ModRecord::kInUse] != 0; })
                       .has_value();
  if (!any) {
    WriteColor(con, "`%NO MODS FOUND ");
    MessagePause(s);
    return;
  }
  const int64_t last = static_cast<int64_t>(file->Count()) - 1;
  con.GotoXY(6, 19);
  WriteColor(con, "`2Delete which mod `%0`9-`%" + IntToStr(static_cast<int32_t>(last)) + ": ");
  const auto n = ParseDecimal(Ask(s, 6));
  if (!n) {
    con.GotoXY(6, 20);
    WriteColor(con, "`%That's not a number sherlock!");
    ErrorPause(s);
    return;
  }
  // Indexes start at 0: seven records accept 0 to 6 and refuse 7. The check has to come before the
  // cast to unsigned.
  if (*n < 0 || *n > last) {
    con.GotoXY(53, 12);
    WriteColor(con, "`%Moron!");
    PauseMs(s.ctx.clock, 900);
    return;
  }
  const auto k = static_cast<uint32_t>(*n);
  ModRecord r = RecordAt(*file, k);
  const std::string shown = ShownName(r);
  con.GotoXY(6, 19);
  con.ClrEol();
  WriteColor(con, "`5Delete `%" + shown + " `5now [`0Y n`5 ] : ");
  if (ReadKeyFrom(con, "YN").key == 'N') return;
  r.SetInUse(0);
  // A mod whose plain name equals the title of a built-in module takes that module's data file
  // with it. With the title The Pawn Shop and the file pawnshop.dat, deleting a mod of that name
  // removes pawnshop.dat.
  for (const BuiltInModule& m : s.overlay.modules) {
    if (m.title == shown) DeleteOrFail(s.ctx, m.data_file);
  }
  file->Write(k, r.span());
  WriteColor(con, "`4DELETED");
  PauseMs(s.ctx.clock, 1000);
}

// The list: every record with its index, shown name, kind, state and path,
// a screen at a time.
void ListMods(CfgSession& s) {
  Console& con = s.con();
  auto file = FileExists(s.ctx, kModFile) ? EditorFile::TryOpen(s.ctx, kModFile, ModRecord::kSize) : std::nullopt;
  // A missing file, one that does not open and an empty one all count as 0 records and give the
  // same message.
  const uint32_t count = file ? file->Count() : 0;
  if (count == 0) {
    WriteColor(con, "`%NO MODS FOUND ");
    MessagePause(s);
    return;
  }
  constexpr uint32_t kPerScreen = 18;
  // resize cuts as well as pads, so a long name cannot push the columns after it to the right.
  auto pad = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // Forty records make three screens, starting at 0, 18 and 36; the last shows four.
  for (uint32_t first = 0; first < count; first += kPerScreen) {
    con.ClrScr();
    WriteColorLn(con, "`%The Dock's mods `2(" + IntToStr(static_cast<int32_t>(count)) + " records)");
    WriteColorLn(con, "`2#     Name                      Kind State     Path");
    for (uint32_t k = first; k < std::min(count, first + kPerScreen); ++k) {
      const ModRecord r = RecordAt(*file, k);
      // Padding the plain name keeps the columns straight, as colour codes would count towards the
      // 25 characters.
      WriteColorLn(con, "`$" + pad(IntToStr(static_cast<int32_t>(k)), 6) + "`%" + pad(ShownName(r), 25) + " `2" +
                            (r.Kind() == 1 ? "Door " : "IGM  ") + (r.InUse() != 0 ? "`0installed " : "`4deleted   ") +
                            "`3" + r.Path().substr(0, 34));
    }
    con.WriteLn();
    // Exactly 18 records fit one screen: 0 + 18 is not below 18, so no empty second screen
    // follows.
    const bool more = first + kPerScreen < count;
    WriteColor(con, more ? "`2[`%Enter`2] more, [`%Q`2] back to the menu : " : "`2End of the list, any key : ");
    const int key = ReadOneKey(con);
    if (!more || key == 'q' || key == 'Q') return;
  }
}

}  // namespace

void IgmManager(CfgSession& s) {
  Console& con = s.con();
  for (;;) {
    const std::string game_dir = s.GameDir();
    DrawMenu(con);
    const char key = ReadKeyFrom(con, "ABCDQ").key;
    con.WriteLn();
    switch (key) {
      case 'A':
        // An installation left without a name closes the manager as well; its other endings come
        // back to the menu.
        if (AddMod(s, game_dir) == Next::kMainMenu) return;
        break;
      case 'B': EditMod(s); break;
      case 'C': ListMods(s); break;
      case 'D': DeleteMod(s); break;
      default: return;
    }
  }
}

}  // namespace zep::cfg
