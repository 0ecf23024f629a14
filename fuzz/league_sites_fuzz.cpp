// The league site editor on any site.dat, any zep.ctl and any keys. The
// board's name is the third line of zep.ctl without blanks around it, in
// upper case, and after the keyword BBSNAME when it starts with that word;
// a site whose name (the same way) is the board's and whose hub is 0 or
// less turns the editor away: site.dat stays as it was. Else, besides the
// checks of every record editor: the spare words of a site in the file are
// kept; a site the editor wrote is in use, and site 0 is then the hub; an
// added site is "New BBS" in "Nowhere USA" at "1:100/0", not the hub. Without
// zep.ctl nothing is opened; a missing site.dat is made with the two
// default sites; zep.ctl is never changed.
//
// Input: byte 0 holds the number of keys (low six bits), whether site.dat
// is missing (bit 6) and whether zep.ctl is (bit 7); then the keys; then the
// length of zep.ctl in one byte, zep.ctl, and site.dat.
#include "console/text.h"
#include "editor_harness.h"
#include "editors.h"

namespace {

using namespace zep::fuzz;

const RecordModel kSite{
    .size = 376,
    .texts = {{0, 40}, {41, 30}, {72, 255}, {330, 40}},
    .kept = {{371, 375}},
};

std::string Cleaned(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return zep::UpperCaseCp437(s.substr(i));
}

std::string BoardName(std::string_view ctl) {
  ctl = ctl.substr(0, ctl.find('\x1a'));
  std::string line;
  for (int n = 0; n < 3 && !ctl.empty(); ++n) {
    size_t lf = ctl.find('\n');
    line = std::string(ctl.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n < 2) line.clear();
    ctl = lf == std::string_view::npos ? std::string_view() : ctl.substr(lf + 1);
  }
  std::string board = Cleaned(line.substr(0, 255));
  if (board.rfind("BBSNAME", 0) == 0 && (board.size() == 7 || board[7] == ' ')) board = Cleaned(board.substr(7));
  return board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  EditorInput in = SplitEditorInput(data, size);
  const size_t keys = size == 0 ? 0 : std::min<size_t>(data[0] & 63, size - 1);
  std::string rest = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data) + 1 + keys, size - 1 - keys);
  const size_t n = rest.empty() ? 0 : std::min<size_t>(static_cast<uint8_t>(rest[0]), rest.size() - 1);
  std::optional<std::string> ctl = rest.substr(rest.empty() ? 0 : 1, n);
  if (size > 0 && (data[0] & 128) != 0) ctl.reset();
  if (in.file) in.file = rest.substr(rest.empty() ? 0 : 1 + n);

  dir.fs().Clear();
  if (in.file) dir.fs().Put("site.dat", *in.file);
  if (ctl) dir.fs().Put("zep.ctl", *ctl);
  zep::TestConsole con;
  zep::VirtualClock clock;
  zep::Context ctx{.con = con, .clock = clock, .cwd = dir.cwd(), .program_dir = {}, .args = {}, .env = {}};
  zep::cfg::CfgSession s{.ctx = ctx, .data_dir = ""};
  con.Type(in.keys);
  try {
    zep::cfg::EditSites(s);
  } catch (const zep::KeyScriptEmpty&) {
  } catch (const zep::ProgramExit& e) {
    Fail("the editor ended the program", e.report, "");
  }
  EditorRun run{.after = dir.fs().Get("site.dat"), .names = {}, .screen = {}};
  for (const std::string& name : dir.fs().Names()) {
    if (name != "zep.ctl") run.names.push_back(name);
  }
  Expect(dir.fs().Get("zep.ctl") == ctl, "zep.ctl unchanged");

  // The two default sites stand for a missing site.dat.
  if (!in.file) {
    Expect(run.after.has_value() && run.after->size() >= 2 * 376, "the default sites are made");
    in.file = run.after->substr(0, 2 * 376);
  }
  bool refused = !ctl.has_value();
  if (ctl) {
    const std::string board = BoardName(*ctl);
    const auto* b = reinterpret_cast<const uint8_t*>(in.file->data());
    for (size_t k = 0; k < in.file->size() / 376; ++k) {
      const uint8_t* r = b + k * 376;
      if (I16At(r, 328) <= 0 && Cleaned(StrAt(r, 0, 40)) == board) refused = true;
    }
  }
  if (refused) {
    Expect(run.after == in.file, "site.dat unchanged when the editor is turned away");
    return 0;
  }
  CheckRecordFile(
      kSite, "site.dat", in, run,
      [](const uint8_t* old, const uint8_t* now) {
        if (Same(old, now, 0, 376)) return;
        ExpectEq(now[375], 1, "a written site is in use");
      },
      [](const uint8_t* now) {
        ExpectEq(now[375], 1, "an added site is in use");
        ExpectEq(I16At(now, 328), 0, "an added site is not the hub");
        ExpectEq(I16At(now, 371), 0, "an added site's spare words");
      });
  ForEachRewrite(kSite, run,
                 [](const uint8_t* old, const uint8_t* now) { ExpectTextTails(kSite, old, now, "site.dat text"); });
  // Site 0, once written, is the hub; another site keeps its hub word.
  const auto* a = reinterpret_cast<const uint8_t*>(run.after->data());
  const auto* b = reinterpret_cast<const uint8_t*>(in.file->data());
  for (size_t k = 0; k < in.file->size() / 376; ++k) {
    if (Same(a + k * 376, b + k * 376, 0, 376)) continue;
    if (k == 0) ExpectEq(I16At(a, 328), 1, "site 0 written is the hub");
    if (k > 0) Expect(Same(a + k * 376, b + k * 376, 328, 330), "a site's hub word kept");
  }
  return 0;
}
