// The scrambled-word editor on any words.dat and any keys. Besides the
// checks of every record editor: the two words the game keeps (offsets 410
// and 412) of a record in the file never change; a word the editor wrote
// has a scrambled form as long as the answer (unless the answer is empty)
// and in use 0 or 1; an added word has an answer and both game words 0.
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kWord{
    .size = 414,
    .texts = {{1, 50}, {52, 50}, {103, 50}, {154, 255}},
    .kept = {{410, 414}},
    .shown_for_empty = {{103, "Nada"}, {154, "None"}},
};

void WrittenWord(const uint8_t* r) {
  const std::string scrambled = StrAt(r, 1, 50), answer = StrAt(r, 52, 50);
  if (!answer.empty()) ExpectEq(static_cast<long long>(scrambled.size()), static_cast<long long>(answer.size()),
                                "scrambled form as long as the answer");
  Expect(r[0] <= 1, "in use 0 or 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::EditScrambledWords, "words.dat", in);
  CheckRecordFile(
      kWord, "words.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (!Same(old, now, 0, 414)) WrittenWord(now);
      },
      [](const uint8_t* now) {
        Expect(now[52] != 0, "an added word has an answer");
        Expect(I16At(now, 410) == 0 && I16At(now, 412) == 0, "an added word's game words 0");
        WrittenWord(now);
      });
  ForEachRewrite(kWord, run,
                 [](const uint8_t* old, const uint8_t* now) { ExpectTextTails(kWord, old, now, "words.dat text"); });
  return 0;
}
