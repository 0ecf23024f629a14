// The gangsta browser on any badboyz.dat and any keys. Besides the checks
// of every record editor: the last bust (who, date) of a gangsta in the
// file is never changed; a gangsta the editor wrote has arrests and hacks of
// 0 or more, a bounty of 0 to 100000, gang flags 0 or 1 and in use 1 (0 once
// deleted); an added one was last busted by "`%N/A`2" on "`%N/A`2".
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kGangsta{
    .size = 201,
    .texts = {{0, 30}, {31, 30}, {74, 30}, {107, 30}, {139, 30}, {170, 30}},
    .kept = {{139, 201}},
};

void WrittenGangsta(const uint8_t* r) {
  Expect(I32At(r, 62) >= 0, "arrests 0 or more");
  Expect(I32At(r, 66) >= 0, "hacks 0 or more");
  Expect(I32At(r, 70) >= 0 && I32At(r, 70) <= 100000, "bounty 0 to 100000");
  Expect(r[106] <= 1 && r[138] <= 1, "gang flags 0 or 1");
  Expect(r[105] <= 1, "in use 0 or 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::EditBadboyz, "badboyz.dat", in);
  CheckRecordFile(
      kGangsta, "badboyz.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (!Same(old, now, 0, 105) || !Same(old, now, 106, 139)) WrittenGangsta(now);
        if (old[105] != now[105]) Expect(now[105] <= 1, "in use 0 or 1");
      },
      [](const uint8_t* now) {
        ExpectEq(StrAt(now, 139, 30), "`%N/A`2", "an added gangsta's last bust");
        ExpectEq(StrAt(now, 170, 30), "`%N/A`2", "an added gangsta's bust date");
        WrittenGangsta(now);
      });
  ForEachRewrite(kGangsta, run, [](const uint8_t* old, const uint8_t* now) {
    ExpectTextTails(kGangsta, old, now, "badboyz.dat text");
  });
  return 0;
}
