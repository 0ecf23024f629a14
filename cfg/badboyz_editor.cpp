// The gangsta browser over badboyz.dat (main menu "Edit/Make NPC's [the joint]").
#include <string>

#include "browser.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "records/gangsta_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

constexpr std::string_view kNotApplicable = "`%N/A`2";

GangstaRecord SampleGangsta() {
  GangstaRecord r;
  r.SetRealName("Morvandel");
  r.SetAlias("Pelgrave");
  r.SetArrests(1);
  r.SetHacks(5);
  r.SetBounty(100000);
  r.SetTag("I am the Ghost in your Machine.");
  r.SetInUse(1);
  r.SetGangLeader(1);
  r.SetGangName("Sorrelkin");
  r.SetInGang(1);
  r.SetLastBustedBy(kNotApplicable);
  r.SetBustDate(kNotApplicable);
  return r;
}

void Para(Console& con, std::string_view text) {
  WriteColor(con, text);
  con.WriteLn();
  con.WriteLn();
}

void ShowNumbers(Console& con, const GangstaRecord& r) {
  Para(con, "`2Real Name`0:`#" + r.RealName());
  Para(con, "`2Alias`0:`#" + r.Alias());
  Para(con, "`2Number of Hacks`0:`#" + IntToStr(r.Hacks()));
  Para(con, "`2Times Arrested`0:`#" + IntToStr(r.Arrests()));
  Para(con, "`2Bounty`0:`#" + IntToStr(r.Bounty()));
}

void ShowTag(Console& con, const GangstaRecord& r) {
  con.WriteLn();
  con.WriteLn();
  Para(con, "`2TAG`0:`#" + (r.Tag().empty() ? std::string("`%None") : r.Tag()));
}

void ShowGangsta(Browser& b) {
  Console& con = b.session().ctx.con;
  const auto r = b.As<GangstaRecord>();
  con.ClrScr();
  Para(con, "`![`2The Gangsta's Hangout`!]     " + IndexMark(b) + std::string(DeletedMark(r.InUse() != 0)));
  ShowNumbers(con, r);
  if (r.InGang() != 0) {
    WriteColor(con, "`2Gang Name`0:`#" + r.GangName());
    if (r.GangLeader() != 0) WriteColor(con, "`2[`$GANG LEADER`2]");
  }
  ShowTag(con, r);
  Para(con, "`2Last Busted by `#" + r.LastBustedBy() + " `2On `#" + r.BustDate());
  WriteColorLn(con, kOptionsLine);
  WriteColor(con, "         `0Esc `2= exit `0D`2el`2  `0A`2dd Gangsta`3:");
  con.WriteLn();
  WriteColor(con, "`2You wish to ? `$ :`3 ");
}

// A number typed over a fixed text: no number gives the error value, an
// empty answer the empty value.
struct NumberAsk {
  const char* prefill;
  int max;
  int32_t on_error;
  int32_t on_empty;
};

int32_t AskNumber(CfgSession& s, const NumberAsk& n) {
  const std::string typed = Ask(s, n.max, n.prefill);
  if (typed.empty()) return n.on_empty;
  return ParseDecimal(typed).value_or(n.on_error);
}

struct GangstaDialogue {
  bool add;
  NumberAsk arrests, hacks, bounty;
};

constexpr GangstaDialogue kAdd{true, {"5", 3, 4, 5}, {"3", 3, 6, 3}, {"21000", 6, 10000, 21000}};
constexpr GangstaDialogue kEdit{false, {"3", 5, 2, 3}, {"6", 3, 2, 6}, {"20000", 6, 10000, 20000}};

// A text answer; an empty one keeps the old value.
void AskKeep(CfgSession& s, bool add, std::string& value, int max) {
  const std::string typed = Ask(s, max, add ? std::string() : value);
  if (!typed.empty()) value = typed;
  s.ctx.con.WriteLn();
}

uint8_t AskYesNo(Console& con, std::string_view prompt) {
  WriteColor(con, prompt);
  const char key = ReadKeyFrom(con, "YN").key;
  con.WriteLn();
  return key == 'Y' ? 1 : 0;
}

// A negative count of arrests or hacks becomes 1.
int32_t NegativeToOne(int32_t n) { return n < 0 ? 1 : n; }

// A bounty of 0 to 100000 stays; any other becomes 50000.
int32_t BountyRule(int32_t n) { return n >= 0 && n <= 100000 ? n : 50000; }

Step Dialogue(Browser& b, const GangstaDialogue& d) {
  CfgSession& s = b.session();
  Console& con = s.ctx.con;
  auto r = b.As<GangstaRecord>();
  con.ClrScr();
  con.WriteLn();
  con.WriteLn();
  std::string text = r.RealName();
  WriteColorLn(con, d.add ? "`2Enter The Real Name: " : "`2Enter The New Real Name: ");
  AskKeep(s, d.add, text, 30);
  r.SetRealName(text);

  text = r.Alias();
  WriteColor(con, d.add ? "`2Enter The `%Alias `2for this gangsta:`$ " : "`2Enter The New `%Alias `2for this gangsta:`$ ");
  AskKeep(s, d.add, text, 30);
  r.SetAlias(text);

  WriteColor(con, "`2Enter the Number of Arrests`0:`$ ");
  r.SetArrests(NegativeToOne(AskNumber(s, d.arrests)));
  con.WriteLn();
  WriteColor(con, "`2Enter the Number of Hacks `0:`9");
  r.SetHacks(NegativeToOne(AskNumber(s, d.hacks)));
  con.WriteLn();

  r.SetInGang(AskYesNo(con, "`2Is this individual in a gang [`5Y n`2] ? `0:`$ "));
  r.SetGangLeader(AskYesNo(con, "`2Is this the Gang Leader [`5Y n`2] ? `0:`$ "));

  text = r.GangName();
  WriteColor(con, "`2Enter The `%Team `2name:`$ ");
  AskKeep(s, d.add, text, 30);
  r.SetGangName(text);

  WriteColor(con, d.add ? "`2Enter  Bounty `0:`9" : "`2Enter  Bounty `0: `9");
  r.SetBounty(BountyRule(AskNumber(s, d.bounty)));
  con.WriteLn();

  text = r.Tag();
  WriteColor(con, "`2Enter their TAG `0:`$");
  AskKeep(s, d.add, text, 30);
  r.SetTag(text);

  con.ClrScr();
  ShowNumbers(con, r);
  if (r.InGang() != 0) WriteColor(con, "`2Gang Name`0:`#" + r.GangName());
  if (r.GangLeader() != 0) WriteColor(con, d.add ? "`2[`$GANG LEADER`2]" : "`2[$GANG LEADER`2]");
  ShowTag(con, r);
  WriteColor(con, d.add ? "`5Save this criminal [`%Y n`5] ? `$:`5" : "`5Save this hacker [`%Y n`5] ? `$:`5");
  if (!AnswerSaves(con)) return Step::kShow;
  r.SetInUse(1);
  if (!d.add) {
    b.WriteCurrent(r);
    return Step::kShow;
  }
  r.SetLastBustedBy(kNotApplicable);
  r.SetBustDate(kNotApplicable);
  b.file().Append(r.span());
  return Step::kRestart;
}

}  // namespace

void EditBadboyz(CfgSession& s) {
  const std::string name = s.DataFile("badboyz.dat");
  if (!FileExists(s.ctx, name)) CreateRecordFile(s.ctx, name, SampleGangsta().span());
  BrowserSetup setup{
      .record_size = GangstaRecord::kSize,
      .keys = "NPFLJEAD\r\x1b",
      .jump_prompt = JumpPrompt{.before_last = "`2Enter Number To jump to(`00 - ", .after_last = "`2) :", .plain_line = true},
      .line_after_key = true,
      .show = ShowGangsta,
      .on_key =
          [](Browser& b, char key) {
            if (key == 'E') return Dialogue(b, kEdit);
            if (key == 'A') return Dialogue(b, kAdd);
            return MarkDeleted(b, "`5Delete this gangsta [`$N y`5] ? `$:`5", GangstaRecord::kInUse);
          },
  };
  Browser b(s, setup);
  b.Use(EditorFile::Open(s.ctx, name, GangstaRecord::kSize));
  b.Run();
}

}  // namespace zep::cfg
