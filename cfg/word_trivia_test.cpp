// The scrambled-word and trivia editors: their own keys and rules.
#include <gtest/gtest.h>

#include "editor_test_util.h"
#include "editors.h"
#include "records/trivia_record.h"
#include "records/word_record.h"

namespace zep::cfg {
namespace {

// Builds word files from whole records and reads them back, so that a test can compare every byte,
// including the fields the editor does not show.
class Words : public EditorTest {
 protected:
  static WordRecord Word(const std::string& answer, const std::string& scrambled) {
    WordRecord r;
    r.SetInUse(1);
    r.SetUnscrambled(answer);
    r.SetScrambled(scrambled);
    r.SetClue("clue");
    r.SetDifficulty("tough");
    // This is the field GameWord1 reads. A value other than zero lets the tests tell an action
    // that keeps it, such as delete, from one that clears it, such as add.
    SetI16(r.data(), 410, 77);
    return r;
  }
  // Three records give a first, a middle and a last one, which the moves and searches below treat
  // differently.
  void Three() { Write("data/words.dat", Bytes<WordRecord>({Word("ONE", "NOE"), Word("TWO", "OTW"), Word("SIX", "XIS")})); }
  std::vector<WordRecord> All() const { return Records<WordRecord>("data/words.dat"); }
};

TEST_F(Words, AMissingFileGetsOneBlankRecord) {
  con.Type("\x1b");
  EditScrambledWords(session);
  // The whole record is zero except for two strings, each with its length byte of 5 in front.
  std::string want(414, '\0');
  want.replace(1, 6, "\x05KNALB");
  // The literal is split because B is a hexadecimal digit and would otherwise be taken into the
  // \x05 escape.
  want.replace(52, 6, "\x05" "BLANK");
  EXPECT_EQ(Read("data/words.dat"), want);
  // An empty clue and difficulty are shown as Nada and NONE.
  for (const char* line : {"Question Number [0] of [0]", "Scrambled Word : KNALB", "Unscrambled    : BLANK",
                           "Clue           : Nada", "Difficulty     : NONE"}) {
    EXPECT_TRUE(Saw(line)) << line;
  }
}

TEST_F(Words, AddChecksTheLengthAndAppends) {
  Three();
  const std::string before = Read("data/words.dat");
  // Five letters against four: refused.
  RunKeys(EditScrambledWords, "Aapple\rplea\r \x1b");
  EXPECT_EQ(Read("data/words.dat"), before);

  // The scrambled word xxxxx passes, since only the length is compared, not the letters. The empty
  // entry after it takes the default difficulty, "medium".
  con.Type("Aapple\rxxxxx\r\rfruit\ry\x1b");
  EditScrambledWords(session);
  EXPECT_FALSE(Saw("That word is not the same as the unscrambled word."));
  auto all = All();
  ASSERT_EQ(all.size(), 4u);
  WordRecord want = Word("ONE", "NOE");  // the shown record's other bytes
  want.SetUnscrambled("APPLE");
  want.SetScrambled("XXXXX");
  want.SetDifficulty("medium");
  want.SetClue("FRUIT");
  want.ClearGameWords();
  EXPECT_EQ(all[3].bytes, want.bytes);
  // After the save the editor shows record 0 again, not the record just added.
  EXPECT_EQ(Shown("Question Number"), (std::vector<int>{0, 0}));
}

TEST_F(Words, TheLengthCheckSaysSo) {
  Three();
  const std::string text = RunKeys(EditScrambledWords, "Aapple\rplea\r \x1b");
  EXPECT_NE(text.find("That word is not the same as the unscrambled word."), std::string::npos);
}

TEST_F(Words, AWordAlreadyInTheFileIsRefusedWhereverItLies) {
  // N has moved to record 1 before the add, so the three words lie before, at and behind the shown
  // record.
  for (const char* word : {"one", "two", "six"}) {
    SCOPED_TRACE(word);
    Three();
    const std::string before = Read("data/words.dat");
    const std::string text =
        RunKeys(EditScrambledWords, std::string("NA") + word + "\rabc\r\rclue\r \x1b");
    // The scrambled "abc" has the right length, so the add gets past the length check and it is
    // the duplicate check that refuses.
    EXPECT_EQ(Read("data/words.dat"), before);
    EXPECT_NE(text.find("We already have this question."), std::string::npos);
    EXPECT_EQ(ShownIn(text, "Question Number"), (std::vector<int>{0, 1, 0})) << "starts over at 0";
  }
}

// 29 letters and then Ctrl+S before each further letter: the field of 30
// never fills, and the text grows to 55 characters, of which the record
// holds 50.
std::string PastTheField(char first, char rest) {
  std::string keys(29, first);
  for (int i = 0; i < 26; ++i) keys += std::string("\x13") + rest;
  return keys + "\r";
}

TEST_F(Words, AWordTypedPastTheFieldIsCheckedAsStored) {
  // 28 and 22 letters make the 50 the record can hold. The first letter is left 28 times although
  // it is typed 29 times.
  const std::string stored = std::string(28, 'Q') + std::string(22, 'R');
  const std::string scrambled = std::string(28, 'X') + std::string(22, 'Y');
  // The typed text of 55 characters differs from this record's 50, so the duplicate is found only
  // if the text is cut to its stored length before the comparison.
  Write("data/words.dat", Bytes<WordRecord>({Word("ONE", "NOE"), Word(stored, "S")}));
  const std::string before = Read("data/words.dat");
  // The same word as the second record's, typed past the field: refused.
  const std::string text =
      RunKeys(EditScrambledWords, "A" + PastTheField('q', 'r') + PastTheField('x', 'y') + "\rclue\r \x1b");
  EXPECT_NE(text.find("We already have this question."), std::string::npos);
  EXPECT_EQ(Read("data/words.dat"), before);

  // Both words typed past the field have the same length as stored.
  const std::string edit = RunKeys(EditScrambledWords, "E\b\b\b" + PastTheField('q', 'r') + "\b\b\b" +
                                                            PastTheField('x', 'y') + "\r\r y\x1b");
  EXPECT_EQ(edit.find("That word is not the same"), std::string::npos);
  const auto all = All();
  ASSERT_EQ(all.size(), 2u);
  // Record 1 holds this same word already: an edit accepts the duplicate that the add above
  // refuses.
  EXPECT_EQ(all[0].Unscrambled(), stored);
  EXPECT_EQ(all[0].Scrambled(), scrambled);
}

TEST_F(Words, SearchFindsAnyRecordAndSaysWhenNot) {
  // The keys before S choose the record the search starts from. A hit or an empty entry leads back
  // to record 0, while a miss steps on to the next record, from 1 to 2.
  struct Case {
    const char* keys;
    std::vector<int> shown;
    const char* message;
    bool returns;
  } cases[] = {
      {"NSsix\r ", {0, 1, 0}, "We already have that word.", false},
      {"NSseven\r ", {0, 1, 2}, "We do not have that word.", false},
      {"LSseven\r ", {0, 2}, "We do not have that word.", true},  // past the last: back to the menu
      {"NS\r", {0, 1, 0}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Three();
    // In the case marked returns the editor has already ended by itself, so no Escape is typed for
    // it.
    const std::string text = RunKeys(EditScrambledWords, std::string(c.keys) + (c.returns ? "" : "\x1b"));
    EXPECT_EQ(ShownIn(text, "Question Number"), c.shown);
    if (c.message != nullptr) {
      EXPECT_NE(text.find(c.message), std::string::npos);
    }
  }
}

TEST_F(Words, DeleteMarksTheWordAndShowsThePreviousOne) {
  Three();
  // The first D deletes record 0, which has none before it and stays shown; L goes to record 2,
  // and the second D shows record 1.
  con.Type("DLD\x1b");
  EditScrambledWords(session);
  auto all = All();
  for (int i : {0, 2}) {
    WordRecord want = all[i];
    EXPECT_EQ(want.InUse(), 0);
    // A deleted word is scrambled as KLABN, unlike the KNALB of the blank record in a new file;
    // the tests hold the editor to both spellings.
    EXPECT_EQ(want.Scrambled(), "KLABN");
    EXPECT_EQ(want.Unscrambled(), "BLANK");
    // The clue and the game's number outlive the delete; only the mark and the two words are
    // checked as changed.
    EXPECT_EQ(want.Clue(), "clue");
    EXPECT_EQ(want.GameWord1(), 77);
  }
  EXPECT_EQ(all[1].bytes, Word("TWO", "OTW").bytes);
  EXPECT_EQ(Shown("Question Number"), (std::vector<int>{0, 0, 2, 1}));
}

TEST_F(Words, EditWritesInPlace) {
  Three();
  // The fields start with their old contents, so backspaces first remove ONE, NOE and tough. The
  // bare Enter keeps the clue, which is nevertheless stored in capitals.
  con.Type("E\b\b\bTEN\r\b\b\bnet\r\b\b\b\b\beasy\r\r y\x1b");
  EditScrambledWords(session);
  auto all = All();
  WordRecord want = Word("TEN", "NET");
  want.SetDifficulty("EASY");
  want.SetClue("CLUE");
  // The expected record still has the 77 from Word(), so an edit must leave the game's number
  // alone, where an add clears it.
  EXPECT_EQ(all[0].bytes, want.bytes);
}

class Trivia : public EditorTest {
 protected:
  static TriviaRecord Question(const std::string& q, uint8_t in_use = 1) {
    TriviaRecord r;
    r.SetCategory("Cat");
    r.SetInUse(in_use);
    r.SetQuestion(q);
    r.SetAnswer("ANSWER");
    // This text and the 5 below fill game fields, so that a byte comparison shows whether they
    // were reset, as after a delete or an add, or kept, as after an edit.
    SetString(r.data(), 133, 80, "game");
    SetI16(r.data(), 627, 5);
    return r;
  }
  std::vector<TriviaRecord> All() const { return Records<TriviaRecord>("data/trivia.dat"); }
};

TEST_F(Trivia, AMissingFileReturnsWithNothingShown) {
  // No keys are queued, so the editor has to return without asking for one. Unlike the word
  // editor, it does not create the missing file.
  EditTrivia(session);
  EXPECT_FALSE(Exists("data/trivia.dat"));
  EXPECT_EQ(con.AllText().find_first_not_of('\n'), std::string::npos);
}

TEST_F(Trivia, DeleteMarksAndResetsTheGameFields) {
  Write("data/trivia.dat", Bytes<TriviaRecord>({Question("Q0"), Question("Q1")}));
  // N moves to record 1 and D deletes it, after which the record before it is shown.
  con.Type("ND\x1b");
  EditTrivia(session);
  auto all = All();
  TriviaRecord want = Question("NADA", 0);
  want.SetCategory("NONE");
  want.SetAnswer("NADA");
  want.ResetGameFields();
  EXPECT_EQ(all[1].bytes, want.bytes);
  EXPECT_EQ(Shown("Question Number"), (std::vector<int>{0, 1, 0}));
}

TEST_F(Trivia, AddSavedAppendsAndAnsweredNReturns) {
  Write("data/trivia.dat", Bytes<TriviaRecord>({Question("Q0")}));
  const std::string before = Read("data/trivia.dat");
  RunKeys(EditTrivia, "A\rQ\r");  // an empty category ends the add
  RunKeys(EditTrivia, "ASport\rWho?\rme\rn");  // N returns to the menu
  EXPECT_EQ(Read("data/trivia.dat"), before);

  // The category and the question are stored as typed, but the answer "me" becomes "ME".
  con.Type("ASport\rWho?\rme\ry\x1b");
  EditTrivia(session);
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  TriviaRecord want = Question("Who?");
  want.SetCategory("Sport");
  want.SetAnswer("ME");
  want.ResetGameFields();
  EXPECT_EQ(all[1].bytes, want.bytes);
  EXPECT_TRUE(Saw("Category:Sport\n\nQuestion:Who?\n\nAnswer  :ME"));
}

TEST_F(Trivia, EditingADeletedQuestionPutsItBackInUse) {
  Write("data/trivia.dat", Bytes<TriviaRecord>({Question("Q0", 0)}));
  // The two bare Enters keep the category and the question, and NEW replaces the old answer
  // without backspaces. The kept category comes back as CAT, although an add leaves its letters as
  // they are.
  con.Type("E\r\rNEW\ry\x1b");
  EditTrivia(session);
  auto all = All();
  // Question() marks the record as in use by default, which is the change expected from saving the
  // edit.
  TriviaRecord want = Question("Q0");
  want.SetCategory("CAT");
  want.SetAnswer("NEW");
  EXPECT_EQ(all[0].bytes, want.bytes);
  const std::string text = con.AllText();
  // The save prompt divates the output: EMPTY may appear only before it, and the question's own
  // text must appear after it.
  const size_t edited = text.find("Save This Trivia");
  ASSERT_NE(edited, std::string::npos);
  EXPECT_NE(text.find("EMPTY"), std::string::npos);
  EXPECT_EQ(text.find("EMPTY", edited), std::string::npos);
  EXPECT_NE(text.find("Q0", edited), std::string::npos);
}

}  // namespace
}  // namespace zep::cfg
