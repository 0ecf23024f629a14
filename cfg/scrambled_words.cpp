// The scrambled-word editor over words.dat (main menu "Scrambled Word Editor").
#include <string>

#include "browser.h"
#include "console/color.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "line_input.h"
#include "records/word_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

// The record a new words.dat starts with. Both words have five letters, so it meets the
// equal-length rule that adding and editing enforce.
WordRecord BlankWord() {
  WordRecord r;
  r.SetScrambled("KNALB");
  r.SetUnscrambled("BLANK");
  return r;
}

void ShowWord(Browser& b) {
  Console& con = b.session().con();
  auto r = b.As<WordRecord>();
  con.ClrScr();
  con.GotoXY(12, 1);
  WriteColorLn(con, "`5[ `0Q`2uenna's `0M`2ind 0.1 Editor`5 ] ");
  con.WriteLn();
  con.GotoXY(1, 3);
  WriteColor(con, "`2Question Number [`$" + IntToStr(static_cast<int32_t>(b.current())) + "`2] of ");
  WriteColor(con, "`2[`$" + IntToStr(static_cast<int32_t>(b.last())) + "`2]");
  con.WriteLn();
  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2Scrambled Word `$: ");
  WriteColorLn(con, "`9" + r.Scrambled());
  con.WriteLn();
  WriteColor(con, "`2Unscrambled    `$: ");
  WriteColorLn(con, "`%" + r.Unscrambled());
  con.WriteLn();
  // The shown record holds what is shown: an edit starts from "Nada" and
  // "None".
  if (r.Clue().empty()) r.SetClue("Nada");
  WriteColor(con, "`2Clue           `$: ");
  WriteColorLn(con, "`3" + r.Clue());
  con.WriteLn();
  if (r.Difficulty().empty()) r.SetDifficulty("None");
  b.Replace(r);
  // Only this copy is cleaned: a stored "medium" is shown as MEDIUM, while the record keeps its
  // own spelling for the edit prompt.
  std::string difficulty = r.Difficulty();
  CleanInput(difficulty);
  WriteColorLn(con, "`2Difficulty     `$:`! " + difficulty);
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, kOptionsLine);
  WriteColor(con, "         `0Esc `2= exit `0D`2el`2  `0A`2dd qst `0S`2earch for a word `3:");
  con.WriteLn();
  WriteColor(con, "`2You wish to ? `$ :`3 ");
}

// A typed text cut to the `stored` characters its record field holds, then
// cleaned.
std::string AskClean(CfgSession& s, int max, std::string_view initial = {}, size_t stored = 255) {
  std::string text = Ask(s, max, initial);
  // With 50 stored characters, a typed text of 52 loses its last two, and a blank that the cut
  // leaves at the end is trimmed too.
  CleanInputTo(text, stored);
  return text;
}

// A word as its record holds it: at most 50 characters. The line editor can
// give more than its field of 30 shows (typed after Ctrl+S, characters are
// inserted); the length and the duplicate checks look at what is stored.
constexpr size_t kWordMax = 50;
// The clue's field in the record.
constexpr size_t kClueMax = 50;

std::string AskWord(CfgSession& s, std::string_view initial = {}) {
  return AskClean(s, 30, initial, kWordMax);
}

// Compares the lengths only, not the letters. Two empty words count as equal, so a caller that
// needs a word must test for that itself. On a mismatch the message waits for a key before the
// caller redraws the screen.
bool SameLengthOrSay(CfgSession& s, const std::string& scrambled, const std::string& unscrambled) {
  if (scrambled.size() == unscrambled.size()) return true;
  s.con().WriteLn();
  WriteColor(s.con(), "`2That word is not the same as the `runscrambled `2word. ");
  MessagePause(s);
  return false;
}

// Looks through the records for an exact match, so the word passed in must already be cleaned the
// way stored words are. The in-use mark is not looked at: a deleted record still matches, under
// the word BLANK.
bool HasWord(EditorFile& file, const std::string& unscrambled) {
  return file
      .Find([&](uint32_t, std::span<const uint8_t> rec) {
        return GetString(rec.data(), WordRecord::kUnscrambled, 50) == unscrambled;
      })
      .has_value();
}

// Record 3 goes to 2 and record 0 stays at 0; without the test, subtracting from an unsigned 0
// would wrap to a huge number.
void PreviousOrFirst(Browser& b) { b.set_current(b.current() > 0 ? b.current() - 1 : 0); }

// Deleting overwrites the record in place and marks it as not in use. The file keeps its length
// and the other records keep their numbers. There is no question first, and the clue and
// difficulty texts stay in the record.
Step DeleteWord(Browser& b) {
  auto r = b.As<WordRecord>();
  r.SetInUse(0);
  r.SetScrambled("KLABN");
  r.SetUnscrambled("BLANK");
  b.WriteCurrent(r);
  PreviousOrFirst(b);
  return Step::kShow;
}

// Tells whether a word is in the file, but does not go to the record that holds it. After a miss
// the browser moves on to the next record; the last one has no next, so the step there is kReturn.
Step SearchWord(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  con.WriteLn();
  con.WriteLn();
  WriteColor(con, "`2Search for `0:`9 ");
  std::string text = ReadPlainLine(con);
  if (text.empty()) return Step::kRestart;
  // Stored words are upper case without outer blanks, so the search text must be too: " blank"
  // finds BLANK.
  CleanInput(text);
  if (HasWord(b.file(), text)) {
    con.WriteLn();
    WriteColor(con, "`4We already have that word.  ");
    MessagePause(s);
    return Step::kRestart;
  }
  WriteColor(con, "`2We `%do not `2have that word.");
  MessagePause(s);
  if (b.current() >= b.last()) return Step::kReturn;
  b.set_current(b.current() + 1);
  return Step::kShow;
}

// Shows the record as it would be stored and returns whether the answer is to save it. Nothing is
// written here; that is left to the caller. The add flag changes only the layout.
bool ConfirmWord(Console& con, const WordRecord& r, bool add) {
  con.ClrScr();
  if (add) {
    WriteColorLn(con, "`2Scrambled Word`0:`%" + r.Scrambled());
    con.WriteLn();
    WriteColorLn(con, "`2Answer        `0:`4" + r.Unscrambled());
    con.WriteLn();
    con.WriteLn();
    WriteColorLn(con, "`2Difficulty    `0:`$" + r.Difficulty());
    con.WriteLn();
    WriteColorLn(con, "`2Clue            `0:`$" + r.Clue());
    con.WriteLn();
  } else {
    for (const std::string& line : {"`2Scrambled Word  `0:`%" + r.Scrambled(), "`2Unscrambled Word`0:`4" + r.Unscrambled(),
                                    "`2Difficulty      `0:`$" + r.Difficulty(), "`2Clue            `0:`$" + r.Clue()}) {
      WriteColorLn(con, line);
      con.WriteLn();
    }
  }
  WriteColor(con, "`5Save this scrambled word [`%Y n`5] ? `$:`5");
  return AnswerSaves(con);
}

// Builds the new record on a copy of the current one and appends it at the very end, so every
// early return leaves the file as it was. A word, a scrambled word or a clue left empty gives up
// the whole entry, while an empty difficulty gets a default.
Step AddWord(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  auto r = b.As<WordRecord>();
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2Enter The `#Unscrambled `2Word:");
  const std::string unscrambled = AskWord(s);
  if (unscrambled.empty()) return Step::kShow;
  r.SetUnscrambled(unscrambled);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The `%Scrambled `2Word:");
  const std::string scrambled = AskWord(s);
  if (!SameLengthOrSay(s, scrambled, unscrambled) || scrambled.empty()) return Step::kShow;
  r.SetScrambled(scrambled);
  con.WriteLn();
  WriteColor(con, "`2Difficulty Rating  `0easy `0medium `0tough `2[`%medium`2] : ");
  const std::string difficulty = AskClean(s, 6);
  // A typed rating comes back in upper case, so "tough" is stored as TOUGH, while plain Enter
  // stores "medium" in lower case.
  r.SetDifficulty(difficulty.empty() ? "medium" : difficulty);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New `%Clue `2Word or Phrase:");
  const std::string clue = AskClean(s, 30, {}, kClueMax);
  if (clue.empty()) return Step::kShow;
  r.SetClue(clue);
  // The test uses the cleaned and cut word, the same form the file holds, so a word typed in other
  // case is still found.
  if (HasWord(b.file(), unscrambled)) {
    con.WriteLn();
    WriteColor(con, "`4We already have this question.  ");
    MessagePause(s);
    return Step::kRestart;
  }
  if (!ConfirmWord(con, r, true)) return Step::kShow;
  // The copy may come from a deleted record, whose mark is 0, and it also carries that record's
  // game words. Both must be reset before the append, or the new word would inherit them.
  r.SetInUse(1);
  r.ClearGameWords();
  b.file().Append(r.span());
  return Step::kRestart;
}

// Changes a copy of the current record and writes it back to the same place once the user
// confirms. An empty answer for the unscrambled word or the clue keeps the old text.
Step EditWord(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  auto r = b.As<WordRecord>();
  con.WriteLn();
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New `#Unscrambled `2Word : ");
  const std::string unscrambled = AskWord(s, r.Unscrambled());
  if (!unscrambled.empty()) r.SetUnscrambled(unscrambled);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New `%Scrambled `2Word: ");
  const std::string scrambled = AskWord(s, r.Scrambled());
  // The record already holds the new unscrambled word here, so changing BLANK to CLOUDS calls for
  // six scrambled letters. On a mismatch the copy is dropped and the file keeps both old words.
  if (!SameLengthOrSay(s, scrambled, r.Unscrambled())) return Step::kShow;
  if (!scrambled.empty()) r.SetScrambled(scrambled);
  WriteColorLn(con, "`2Difficulty Rating `0easy `0medium `0tough `2[`%medium`2] : ");
  const std::string difficulty = AskClean(s, 15, r.Difficulty());
  r.SetDifficulty(difficulty.empty() ? "Medium" : difficulty);
  con.WriteLn();
  WriteColorLn(con, "`2Enter The New `%Clue `2Word or phrase:");
  const std::string clue = AskClean(s, 30, r.Clue(), kClueMax);
  if (!clue.empty()) r.SetClue(clue);
  if (!ConfirmWord(con, r, false)) return Step::kShow;
  // Saving an edit puts a deleted record back into use.
  r.SetInUse(1);
  b.WriteCurrent(r);
  return Step::kShow;
}

}  // namespace

void EditScrambledWords(CfgSession& s) {
  const std::string name = s.DataFile("words.dat");
  // A missing file is made with one blank record, so the browser has something to show and to
  // edit.
  if (!FileExists(s.ctx, name)) CreateRecordFile(s.ctx, name, BlankWord().span());
  BrowserSetup setup{
      .record_size = WordRecord::kSize,
      .keys = "NPFLJEADS\r\x1b",
      .jump_prompt = JumpPrompt{.before_last = "`2Enter Number To jump to(`00 - ",
                                .after_last = "`2) :",
                                .width = 5,
                                .digits_only = true},
      .line_after_key = true,
      .show = ShowWord,
      .on_key =
          [](Browser& b, char key) {
            switch (key) {
              case 'E': return EditWord(b);
              case 'A': return AddWord(b);
              case 'D': return DeleteWord(b);
              // The default stands for S, the search key.
              default: return SearchWord(b);
            }
          },
  };
  Browser b(s, setup);
  if (OpenOrSay(b, name, "`0The words.dat is  bad or `4missing `0!")) b.Run();
}

}  // namespace zep::cfg
