// The hacker-site browser on any hack.dat and any keys. Besides the checks
// of every record editor: the last hack (who, date, time) of a site in the
// file is never changed; a site the editor wrote has kind 1 (points) or 2
// (filez), a prize of 1 to 100000 points or 1 to 10 filez, a phone number,
// and in use 1 (0 once deleted); an added site has no last hack.
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kHackSite{
    .size = 137,
    .texts = {{0, 50}, {57, 15}, {73, 30}, {104, 15}, {120, 15}},
    .kept = {{73, 136}},
};

void WrittenSite(const uint8_t* r) {
  const int16_t kind = I16At(r, 55);
  const int32_t prize = I32At(r, 51);
  Expect(kind == 1 || kind == 2, "prize kind 1 or 2");
  if (kind == 1) Expect(prize >= 1 && prize <= 100000, "points prize 1 to 100000");
  if (kind == 2) Expect(prize >= 1 && prize <= 10, "filez prize 1 to 10");
  Expect(r[57] != 0, "a phone number");
  Expect(r[136] <= 1, "in use 0 or 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::EditHackerSites, "hack.dat", in);
  CheckRecordFile(
      kHackSite, "hack.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (!Same(old, now, 0, 136)) WrittenSite(now);
        if (old[136] != now[136]) Expect(now[136] <= 1, "in use 0 or 1");
      },
      [](const uint8_t* now) {
        Expect(now[73] == 0 && now[104] == 0 && now[120] == 0, "an added site has no last hack");
        WrittenSite(now);
      });
  ForEachRewrite(kHackSite, run,
                 [](const uint8_t* old, const uint8_t* now) { ExpectTextTails(kHackSite, old, now, "hack.dat text"); });
  return 0;
}
