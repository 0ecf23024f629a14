// The trivia editor over trivia.dat (main menu "Trivia Editor").
#include <string>

#include "browser.h"
#include "console/color.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "records/trivia_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

void ShowQuestion(Browser& b) {
  Console& con = b.session().con();
  const auto r = b.As<TriviaRecord>();
  con.ClrScr();
  con.GotoXY(12, 1);
  WriteColorLn(con, "`0 [`2Dadiviz Trivia Editor`0] ");
  con.WriteLn();
  con.GotoXY(1, 3);
  WriteColor(con, "`2Question Number [`$" + IntToStr(static_cast<int32_t>(b.current())) + "`2] of ");
  WriteColor(con, "`2[`$" + IntToStr(static_cast<int32_t>(b.last())) + "`2]");
  con.WriteLn();
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2CATEGORY:");
  WriteColor(con, r.Category().empty() ? std::string("`%NONE") : "`#" + r.Category());
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2Trivia Question: ");
  // A deleted record still holds the text NADA, so the in-use mark is tested as well; either
  // condition failing shows EMPTY.
  WriteColorLn(con, !r.Question().empty() && r.InUse() != 0 ? "`9" + r.Question() : std::string("`%EMPTY`2"));
  con.WriteLn();
  WriteColorLn(con, "`2Trivia Answer:");
  WriteColorLn(con, "`%" + r.Answer());
  con.WriteLn();
  WriteColor(con, "`2Options`3: `0E`2dit, `0N`2ext, `0P`2rev,`0 F`2irst, `0L`2ast, `0J`2ump, ");
  WriteColor(con, "`0Esc `2= exit `0D`2el`2  `0A`2dd qst `3:");
  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2You wish to ?`$   :`3 ");
}

// The record is blanked and written back in place, so the other questions keep their numbers. The
// browser then steps to the previous record, or stays at 0.
Step DeleteQuestion(Browser& b) {
  auto r = b.As<TriviaRecord>();
  r.SetInUse(0);
  r.SetCategory("NONE");
  r.SetQuestion("NADA");
  r.SetAnswer("NADA");
  r.ResetGameFields();
  b.WriteCurrent(r);
  b.set_current(b.current() > 0 ? b.current() - 1 : 0);
  return Step::kShow;
}

// Shows the three texts and returns whether the answer is to save them; writing is left to the
// caller, which also supplies the wording of the question.
bool ConfirmQuestion(Console& con, const TriviaRecord& r, std::string_view question) {
  con.ClrScr();
  for (const std::string& line :
       {"`2Category`0:`%" + r.Category(), "`2Question`0:`9" + r.Question(), "`2Answer  `0:`4" + r.Answer()}) {
    WriteColorLn(con, line);
    con.WriteLn();
  }
  WriteColor(con, question);
  return AnswerSaves(con);
}

// Adding and editing both use this prompt. It offers no old answer to start from, so an edit needs
// the answer typed again. The result is cut to 75 characters, trimmed and put in upper case; an
// empty result tells the caller to give up.
std::string AskAnswer(CfgSession& s) {
  s.con().WriteLn();
  WriteColorLn(s.con(), "`2Now Enter The Answer:");
  std::string answer = Ask(s, 70);
  CleanInputTo(answer, 75);
  return answer;
}

// Works on a copy of the current record and appends it only after the confirmation. Any empty
// answer on the way returns to the question shown before, with the file unchanged.
Step AddQuestion(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  auto r = b.As<TriviaRecord>();
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Enter The Category For This Question:");
  const std::string category = Ask(s, 50);
  if (category.empty()) return Step::kShow;
  r.SetCategory(category);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New Question:");
  const std::string question = Ask(s, 70);
  if (question.empty()) return Step::kShow;
  r.SetQuestion(question);
  const std::string answer = AskAnswer(s);
  if (answer.empty()) return Step::kShow;
  r.SetAnswer(answer);
  if (!ConfirmQuestion(con, r, "`5Save this Trivia [`%Y n`5] ? `$:`5")) return Step::kReturn;
  r.SetInUse(1);
  // The copy brings along the game fields and the in-use mark of the record it was taken from, so
  // both are set afresh before the append.
  r.ResetGameFields();
  b.file().Append(r.span());
  return Step::kRestart;
}

// Edits a copy and writes it over the current record. An empty category or question keeps the old
// text, but an empty answer drops the whole edit, including a category or question already typed.
Step EditQuestion(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  auto r = b.As<TriviaRecord>();
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Enter The Category For This Question: ");
  std::string category = Ask(s, 40, r.Category());
  CleanInputTo(category, 50);
  if (!category.empty()) r.SetCategory(category);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New Question:");
  // The question is stored as typed, while the category and the answer are trimmed and put in
  // upper case.
  const std::string question = Ask(s, 75, r.Question());
  if (!question.empty()) r.SetQuestion(question);
  const std::string answer = AskAnswer(s);
  if (answer.empty()) return Step::kShow;
  r.SetAnswer(answer);
  if (!ConfirmQuestion(con, r, "`5Save This Trivia [`%Y n`5] ? `$:`5")) return Step::kReturn;
  // Saving brings a deleted question back into use. The game fields are left as they are, unlike
  // when a question is added.
  r.SetInUse(1);
  b.WriteCurrent(r);
  return Step::kShow;
}

}  // namespace

void EditTrivia(CfgSession& s) {
  const std::string name = s.DataFile("trivia.dat");
  // Without trivia.dat the editor returns at once with no message, and no file is made. The
  // message further down is for a file that exists but cannot be opened as records.
  if (!FileExists(s.ctx, name)) return;
  BrowserSetup setup{
      .record_size = TriviaRecord::kSize,
      .keys = "NPFLJEAD\r\x1b",
      .enter = EnterKey::kNextOrReturn,
      .jump_prompt = JumpPrompt{.before_last = "`2Enter Account Number To jump to(`00 - ",
                                .after_last = "`2) :",
                                .width = 6,
                                .digits_only = true},
      .line_after_key = true,
      .show = ShowQuestion,
      .on_key =
          [](Browser& b, char key) {
            switch (key) {
              case 'E': return EditQuestion(b);
              case 'A': return AddQuestion(b);
              // The default stands for D, the delete key.
              default: return DeleteQuestion(b);
            }
          },
  };
  Browser b(s, setup);
  if (OpenOrSay(b, name, "`0The Trivia.dat is  bad or `4missing `0!")) b.Run();
}

}  // namespace zep::cfg
