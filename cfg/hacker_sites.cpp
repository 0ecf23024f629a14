// The hacker-site browser over hack.dat (main menu "Edit Hacker Sites").
#include <string>

#include "browser.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "records/hack_site_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

// Stored when the phone answer is empty after cleaning; its 14 characters fit the 15 of the
// question.
constexpr std::string_view kDefaultPhone = "1-718-555-ABCD";

// The single record of a newly created file. The three hack fields are not set here, so the site
// shows as "Unknown Hacker" and "N/A".
HackSiteRecord SampleSite() {
  HackSiteRecord r;
  r.SetTarget("The WhiteHouse");
  r.SetPrize(50000);
  r.SetPrizeKind(HackSiteRecord::kPoints);
  r.SetPhone("1-202-555-1989");
  r.SetInUse(1);
  return r;
}

void Para(Console& con, std::string_view text) {
  WriteColor(con, text);
  con.WriteLn();
  con.WriteLn();
}

// Draws the current record from the file. Deleted sites are still shown, marked in the header when
// the in-use byte is 0.
void ShowSite(Browser& b) {
  Console& con = b.session().ctx.con;
  const auto r = b.As<HackSiteRecord>();
  con.ClrScr();
  Para(con, "`![`2The Hacker Sitez`!]     " + IndexMark(b) + std::string(DeletedMark(r.InUse() != 0)));
  Para(con, "`2Target`0:`#" + r.Target());
  Para(con, "`2Phone Number`0:`#" + (r.Phone().empty() ? std::string("None") : r.Phone()));
  Para(con, "`2Prize`0:`#" + IntToStr(r.Prize()));
  // Every kind other than kPoints shows as Filez.
  Para(con, std::string("`2ID`0:`#") + (r.PrizeKind() == HackSiteRecord::kPoints ? "Points" : "Filez"));
  Para(con, "`2Last Hacked By`0:`#" + (r.LastHackedBy().empty() ? std::string("Unknown Hacker") : r.LastHackedBy()));
  Para(con, "`2On`0:`#" + (r.HackDate().empty() ? std::string("N/A") : r.HackDate()));
  Para(con, "`2AT`0:`#" + (r.HackTime().empty() ? std::string("N/A") : r.HackTime()));
  WriteColorLn(con, kOptionsLine);
  WriteColor(con, "         `0Esc `2= exit `0D`2el`2  `0A`2dd Site`3:");
  con.WriteLn();
  WriteColor(con, "`2You wish to ? `$ :`3 ");
}

// A points prize is 1 to 100000 (else 20000), a filez prize 1 to 10 (else
// 7); text that is no number counts as 5.
int32_t AskPrize(CfgSession& s, int16_t kind) {
  // The fallback 5 lies inside both ranges, so "abc" or an empty answer gives 5 for either kind,
  // while 100001 points becomes 20000 and 11 filez becomes 7.
  const int32_t typed = ParseDecimal(Ask(s, 6)).value_or(5);
  if (kind == HackSiteRecord::kPoints) return typed >= 1 && typed <= 100000 ? typed : 20000;
  return typed >= 1 && typed <= 10 ? typed : 7;
}

int16_t AskKind(Console& con, std::string_view prompt) {
  WriteColor(con, prompt);
  const char key = ReadKeyFrom(con, "AB").key;
  con.WriteLn();
  return key == 'A' ? HackSiteRecord::kPoints : HackSiteRecord::kFilez;
}

// The target (an empty answer keeps it) and the prize kind.
void AskTargetAndKind(CfgSession& s, HackSiteRecord& r, std::string_view initial, std::string_view kind_prompt) {
  Console& con = s.con();
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New `5Target `2Site: ");
  std::string target = Ask(s, 50, initial);
  // Text inserted into a full field can run past 50 characters. The cut comes before the cleaning,
  // so a blank left at the cut does not end the stored target. Cleaning also upper-cases a target
  // kept with Enter: "one" is stored as "ONE".
  CleanInputTo(target, 50);
  if (!target.empty()) r.SetTarget(target);
  con.WriteLn();
  r.SetPrizeKind(AskKind(con, kind_prompt));
}

// Clearing the shown number during an edit stores the default phone, not an empty one.
std::string AskPhone(CfgSession& s, std::string_view initial) {
  std::string phone = Ask(s, 15, initial);
  CleanInputTo(phone, 15);
  return phone.empty() ? std::string(kDefaultPhone) : phone;
}

// Shows the values held in the record, after the fallbacks, so a mistyped prize appears as it
// would be stored. Nothing is written here; the callers write only on a yes.
bool ConfirmSite(Console& con, const HackSiteRecord& r, std::string_view name_label,
                 std::string_view prize_label) {
  con.ClrScr();
  WriteColorLn(con, std::string(name_label) + r.Target());
  con.WriteLn();
  WriteColorLn(con, std::string(prize_label) + IntToStr(r.Prize()));
  con.WriteLn();
  WriteColorLn(con, "`2Numer`0:`9" + r.Phone());
  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`5Save this site [`%Y n`5] ? `$:`5");
  return AnswerSaves(con);
}

Step AddSite(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.ctx.con;
  // The new site starts as a copy of the shown one: an empty target answer takes over its target,
  // and bytes no setter touches are carried along.
  auto r = b.As<HackSiteRecord>();
  AskTargetAndKind(s, r, "", "`2Is this a points or filez site [`0a=points b=filez `2] : ");
  WriteColor(con, "`2Enter the Phone Number `0:`9");
  r.SetPhone(AskPhone(s, ""));
  con.WriteLn();
  WriteColor(con, "`2Enter The New `%Prize `2for this Site: ");
  // The kind must be set before this, because it selects the range of the prize.
  r.SetPrize(AskPrize(s, r.PrizeKind()));
  if (!ConfirmSite(con, r, "`2Target Name`0 :`%", "`2Prize`0       :`4")) return Step::kShow;
  // Without these resets the new site would carry the hack history of the site it was copied from.
  r.SetLastHackedBy("");
  r.SetHackDate("");
  r.SetHackTime("");
  r.SetInUse(1);
  b.file().Append(r.span());
  // After an append the browser starts over at the first record, not at the new one.
  return Step::kRestart;
}

Step EditSite(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.ctx.con;
  auto r = b.As<HackSiteRecord>();
  AskTargetAndKind(s, r, r.Target(), "`2Is this a points or file site [`0a=points b=filez `2] : ");
  WriteColor(con, "`2Enter The New `%Prize `2for this Site:`$ ");
  r.SetPrize(AskPrize(s, r.PrizeKind()));
  con.WriteLn();
  WriteColor(con, "`2Enter the Phone Number `0:`9 ");
  r.SetPhone(AskPhone(s, r.Phone()));
  if (!ConfirmSite(con, r, "`2Target Name`0:`%", "`2Prize`0:`$")) return Step::kShow;
  // Saving an edit puts a deleted site back in use; answering no leaves it deleted, since only the
  // local copy was changed.
  r.SetInUse(1);
  b.WriteCurrent(r);
  return Step::kShow;
}

}  // namespace

void EditHackerSites(CfgSession& s) {
  const std::string name = s.DataFile("hack.dat");
  if (!FileExists(s.ctx, name)) CreateRecordFile(s.ctx, name, SampleSite().span());
  BrowserSetup setup{
      .record_size = HackSiteRecord::kSize,
      .keys = "NPFLJEAD\r\x1b",
      .jump_prompt = JumpPrompt{.before_last = "`2Enter Number To jump to(`00 - ", .after_last = "`2) : ", .width = 5},
      .show = ShowSite,
      .on_key =
          [](Browser& b, char key) {
            // Delete takes whatever key is left, so a new key in the list above needs its own
            // branch here.
            if (key == 'E') return EditSite(b);
            if (key == 'A') return AddSite(b);
            return MarkDeleted(b, "`5Delete this site [`$N y`5] ? `$:`5", HackSiteRecord::kInUse);
          },
  };
  Browser b(s, setup);
  b.Use(EditorFile::Open(s.ctx, name, HackSiteRecord::kSize));
  b.Run();
}

}  // namespace zep::cfg
