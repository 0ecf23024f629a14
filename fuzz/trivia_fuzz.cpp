// The trivia editor on any trivia.dat and any keys. Besides the checks of
// every record editor: the fields the game keeps (the texts at 133, 214 and
// 371, the word at 627) of a question in the file stay as they were, or
// hold "Nada", "Nada", "" and 0 after a delete; a deleted question holds
// "NONE", "NADA" and "NADA"; a question the editor saved is in use with an
// answer; an added question starts the game's fields. A missing trivia.dat
// stays missing.
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kQuestion{
    .size = 629,
    .texts = {{0, 50}, {52, 80}, {133, 80}, {214, 80}, {295, 75}, {371, 255}},
    .kept = {},
};

bool GameFieldsStarted(const uint8_t* r) {
  return StrAt(r, 133, 80) == "Nada" && StrAt(r, 214, 80) == "Nada" && r[371] == 0 && I16At(r, 627) == 0;
}

void WrittenQuestion(const uint8_t* r) {
  if (r[51] == 0) {
    ExpectEq(StrAt(r, 0, 50), "NONE", "a deleted question's category");
    ExpectEq(StrAt(r, 52, 80), "NADA", "a deleted question");
    ExpectEq(StrAt(r, 295, 75), "NADA", "a deleted question's answer");
    Expect(GameFieldsStarted(r), "a deleted question's game fields");
    return;
  }
  ExpectEq(r[51], 1, "a saved question is in use");
  Expect(r[295] != 0, "a saved question has an answer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::EditTrivia, "trivia.dat", in);
  if (!in.file) Expect(!run.after.has_value() && run.names.empty(), "a missing trivia.dat stays missing");
  CheckRecordFile(
      kQuestion, "trivia.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (Same(old, now, 0, 629)) return;
        Expect((Same(old, now, 133, 295) && Same(old, now, 371, 629)) || GameFieldsStarted(now),
               "the game's fields kept or started");
        WrittenQuestion(now);
      },
      [](const uint8_t* now) {
        Expect(GameFieldsStarted(now), "an added question's game fields");
        Expect(now[0] != 0 && now[52] != 0, "an added question has a category and a question");
        WrittenQuestion(now);
      });
  ForEachRewrite(kQuestion, run, [](const uint8_t* old, const uint8_t* now) {
    ExpectTextTails(kQuestion, old, now, "trivia.dat text");
  });
  return 0;
}
