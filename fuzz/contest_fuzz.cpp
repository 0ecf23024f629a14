// The contest set-up on any contest.dat and any keys: afterwards there is
// no contest.dat (nothing done), an empty one (no contest), the one there
// was (the set-up broken off halfway, when the keys ran out), or one record
// of 80 bytes: the game's word 0, a prize of 1
// to 75 characters (the line editor may give more than the 45 it is asked
// for: after Ctrl+S the text grows behind the position), a length of 1 to
// 9999 days.
#include "editor_harness.h"
#include "editors.h"

using namespace zep::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const EditorInput in = SplitEditorInput(data, size);
  const EditorRun run = RunEditor(dir, zep::cfg::SetupContest, "contest.dat", in);
  for (const std::string& n : run.names) ExpectEq(n, "contest.dat", "the only file");
  if (run.keys_ran_out && run.after == in.file) return 0;
  if (!run.after || run.after->empty()) return 0;
  ExpectEq(static_cast<long long>(run.after->size()), 80, "contest.dat size");
  const auto* r = reinterpret_cast<const uint8_t*>(run.after->data());
  ExpectEq(I16At(r, 0), 0, "the game's word");
  if (r[2] < 1 || r[2] > 75) Fail("a prize of 1 to 75 characters", StrAt(r, 2, 75), "");
  if (I16At(r, 78) < 1 || I16At(r, 78) > 9999) Fail("1 to 9999 days", std::to_string(I16At(r, 78)), "");
  return 0;
}
