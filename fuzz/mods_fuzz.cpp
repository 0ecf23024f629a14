// The IGM manager on any mod.dat and any keys. Besides the checks of every
// record editor: the bytes 557 to 632 of a record in the file never change;
// a record the manager only edited, deleted or undeleted keeps the fields
// the game keeps and its installation date; a record an installation wrote
// (appended, or reusing a deleted one) has them started (zeros, empty
// texts), an installation date MM-DD-YYYY and kind 0 or 1. In use and
// registered are 0 or 1 wherever the manager set them. A mod's password is
// never shown in clear: the same keys on passwords of other characters show
// a password text no less often.
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kMod{
    .size = 873,
    .texts = {{2, 75},   {78, 75},  {154, 50}, {205, 60}, {266, 30}, {297, 50},  {352, 30},
              {383, 30}, {414, 30}, {455, 50}, {506, 50}, {641, 10}, {654, 10},  {665, 50},
              {716, 30}, {747, 30}, {778, 10}, {789, 2},  {792, 75}},
    .kept = {{557, 633}},
};

// The fields the game keeps, and the installation date.
bool GameFieldsSame(const uint8_t* a, const uint8_t* b) {
  return Same(a, b, 348, 455) && Same(a, b, 633, 665) && Same(a, b, 869, 873);
}

bool GameFieldsStarted(const uint8_t* r) {
  static const uint8_t zeros[16] = {};
  return I32At(r, 348) == 0 && r[352] == 0 && r[383] == 0 && r[414] == 0 && std::memcmp(r + 445, zeros, 10) == 0 &&
         std::memcmp(r + 633, zeros, 8) == 0 && I16At(r, 652) == 0 && r[654] == 0 && std::memcmp(r + 869, zeros, 4) == 0;
}

bool IsDate(const std::string& d) {
  if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (d[i] < '0' || d[i] > '9') return false;
  return true;
}

void Installed(const uint8_t* r) {
  Expect(GameFieldsStarted(r), "an installation starts the game's fields");
  Expect(IsDate(StrAt(r, 641, 10)), "an installation date MM-DD-YYYY");
  Expect(r[1] <= 1, "kind 0 or 1");
  Expect(r[0] <= 1 && r[868] <= 1, "in use and registered 0 or 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  static const zep::cfg::OverlayResources overlay{
      .modules = {{"Mod One", "one.dat"}, {"Mod Two", "two.dat"}, {"Mod Three", "three.dat"},
                  {"Mod Four", "four.dat"}, {"Mod Five", "five.dat"}, {"Mod Six", "six.dat"}}};
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::IgmManager, "mod.dat", in, overlay, true);
  CheckRecordFile(
      kMod, "mod.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (Same(old, now, 0, 873)) return;
        if (GameFieldsSame(old, now)) {
          if (old[0] != now[0]) Expect(now[0] <= 1, "in use 0 or 1");
          if (old[868] != now[868]) Expect(now[868] <= 1, "registered 0 or 1");
        } else {
          Installed(now);
        }
      },
      Installed);
  // An installation writes a new record, over a deleted one too: its texts
  // carry nothing of the old record. It shows as game fields started anew,
  // or, where the deleted record's were started already (today's date
  // included), as a record put back in use with no last-edit date.
  ForEachRewrite(kMod, run, [](const uint8_t* old, const uint8_t* now) {
    if (!GameFieldsSame(old, now)) return;
    if (old[0] == 0 && now[0] == 1 && GameFieldsStarted(now) && now[747] == 0) return;
    ExpectTextTails(kMod, old, now, "mod.dat text");
  });

  if (!in.file) return 0;
  std::string others = *in.file;
  std::vector<std::string> passwords;
  for (size_t k = 0; k + 873 <= others.size(); k += 873) {
    auto* r = reinterpret_cast<uint8_t*>(others.data() + k);
    const std::string p = StrAt(r, 716, 30);
    if (p.size() >= 4 && run.screen.find(p) != std::string::npos) passwords.push_back(p);
    for (size_t i = 0; i < p.size(); ++i) r[717 + i] = p[i] == 'q' ? 'Q' : 'q';
  }
  if (passwords.empty()) return 0;
  EditorInput other = in;
  other.file = others;
  const EditorRun again = RunEditor(dir, zep::cfg::IgmManager, "mod.dat", other, overlay, true);
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (const std::string& p : passwords) {
    if (count(again.screen, p) < count(run.screen, p)) Fail("a mod's password shown in clear", p, "");
  }
  return 0;
}
