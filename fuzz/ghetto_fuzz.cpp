// The gangster editor on any ghetto.dat and any keys. Besides the checks of
// every record editor: no record is added; only the named fields and the
// three fields npcgen derives change; a changed Sex is "MALE" or "FEMALE",
// a changed IsBoss or InUse 0 or 1, a changed Gold a whole number that
// real48 holds exactly; at each write a level-points field (566, 568)
// changes only from 500 x the old Level to 500 x the new one, and the
// copy of Power (570) only from the old Power to the new one.
#include <cmath>

#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kGangster{
    .size = 2656,
    .texts = {{1, 60}, {72, 6}, {89, 30}, {120, 30}, {446, 40}, {503, 50}},
    .kept = {{62, 72}, {79, 81}, {151, 155}, {166, 446}, {487, 502}, {554, 556}, {560, 566}, {578, 2656}},
};

void Changed(const uint8_t* old, const uint8_t* now) {
  if (!Same(old, now, 72, 79)) {
    const std::string sex = StrAt(now, 72, 6);
    Expect(sex == "MALE" || sex == "FEMALE", "a changed Sex is MALE or FEMALE");
  }
  if (old[502] != now[502]) Expect(now[502] <= 1, "a changed IsBoss is 0 or 1");
  if (old[0] != now[0]) Expect(now[0] <= 1, "a changed InUse is 0 or 1");
  if (!Same(old, now, 155, 161)) {
    const double gold = zep::GetReal48(now, 155);
    Expect(std::nearbyint(gold) == gold && std::fabs(gold) <= 1099511627775.0, "a changed Gold is a whole number");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::EditGhetto, "ghetto.dat", in);
  if (!in.file) {
    Expect(!run.after.has_value(), "no ghetto.dat is made");
    return 0;
  }
  CheckRecordFile(kGangster, "ghetto.dat", in, run, Changed,
                  [](const uint8_t*) { Fail("a record added", "one", "none"); });
  ForEachRewrite(kGangster, run, [](const uint8_t* old, const uint8_t* now) {
    ExpectTextTails(kGangster, old, now, "ghetto.dat text");
    for (size_t off : {566, 568}) {
      if (I16At(old, off) == I16At(now, off)) continue;
      Expect(I16At(old, off) == 500 * old[165] && I16At(now, off) == 500 * now[165],
             "level points follow Level only from npcgen's value");
    }
    if (I32At(old, 570) != I32At(now, 570)) {
      Expect(I32At(old, 570) == I32At(old, 574) && I32At(now, 570) == I32At(now, 574),
             "the copy of Power follows Power only from npcgen's value");
    }
  });
  return 0;
}
