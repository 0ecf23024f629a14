// The top-players bulletin ansi/ibtops.ans.
#include <string>
#include <vector>

#include "console/color.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "host/context.h"
#include "bulletin_text.h"
#include "lgrank.h"
#include "files/text_file.h"

namespace zep {
namespace {

#define ESC "\x1b"

struct Section {
  const char* file;      // rank file in the data directory
  const char* fallback;  // read instead when file is missing (or nullptr)
  const char* heading;
  const char* unit;
};

// The power sections name powerm.dat and powerf.dat, which a league may get
// from elsewhere; without them they show what the builders ranked into
// ibpowerm.dat and ibpowerf.dat.
constexpr Section kSections[] = {
    {"ibfem.dat", nullptr, " THE TOP [FEMALE] KILLER ", "total kills."},
    {"ibmal.dat", nullptr, " THE TOP [MALE] KILLER", "total kills."},
    {"ibmonf.dat", nullptr, " THE RICHEST WOMAN", "Gold."},
    {"ibmonm.dat", nullptr, " THE RICHEST MAN", "Gold."},
    {"powerm.dat", "ibpowerm.dat", " THE MOST POWERFUL MAN", "power points."},
    {"powerf.dat", "ibpowerf.dat", " THE MOST POWERFUL WOMAN", "power points."},
    {"ibboss.dat", nullptr, " THE MOST POWERFUL GHETTO BOSS", "total kills."},
    {"ibrace.dat", nullptr, " THE BEST RUNNER", "wins."},
};

// The rank file a section reads, if there is one.
std::optional<std::string> SectionSource(const Context& ctx, const Section& s) {
  if (FileExists(ctx, DataFileName(s.file))) return DataFileName(s.file);
  if (s.fallback && FileExists(ctx, DataFileName(s.fallback))) return DataFileName(s.fallback);
  return std::nullopt;
}

std::string Line(const std::vector<std::string>& lines, size_t i) {
  return i < lines.size() ? lines[i] : std::string();
}

}  // namespace

std::string CenterText(std::string_view text, int width) {
  const int len = static_cast<int>(text.size());
  const int pad = std::max(0, width / 2 - len / 2);
  const int tail = std::max(0, width - pad - len);
  return std::string(static_cast<size_t>(pad), ' ') + std::string(text) +
         std::string(static_cast<size_t>(tail), ' ');
}

BulletinText WriteBulletin(Context& ctx) {
  ctx.con.ClrScr();
  // The directory as it is on disk (a DOS board's ANSI in capitals included).
  WriteColorLn(ctx.con, "`2Created top players ANSI file [`%" + GameSubdir(ctx, "ansi") + "ibtops.ans`2]");

  BulletinText out;
  out.Sequence("40m");
  out.Sequence("2J");
  out.LineEnd();
  // The title centred as a whole, its sequence counted in its length.
  const std::string title = CenterText(ESC "[1;37m  VavAD ToP StatS", 71);
  const size_t seq = title.find(ESC);
  out.Text(title.substr(0, seq));
  out.Sequence("1;37m");
  out.Text(title.substr(seq + 7));
  out.LineEnd();
  out.Sequence("1;32m");
  std::string rule;
  for (int i = 0; i < 31; ++i) rule += "-=";
  out.Text(rule + "-");
  out.LineEnd();
  out.LineEnd();

  for (const Section& s : kSections) {
    std::optional<std::string> source = SectionSource(ctx, s);
    if (!source) continue;
    std::vector<std::string> lines = ReadTextLines(ctx, *source, 3);
    out.Sequence("1;32m");
    out.Text(s.heading);
    out.LineEnd();
    out.Sequence("1;35m");
    out.Text(StripColorCodes(Line(lines, 0)) + " ");
    out.Sequence("0;32m");
    out.Text("of [");
    out.Sequence("1;34m");
    out.Text(Line(lines, 2));
    out.Sequence("0;32m");
    out.Text("] with ");
    out.Sequence("1;33m");
    out.Text(Line(lines, 1) + " ");
    out.Sequence("0;32m");
    out.Text(s.unit);
    out.LineEnd();
    out.LineEnd();
  }

  if (FileExists(ctx, DataFileName("topbbs.dat"))) {
    std::vector<std::string> lines = ReadTextLines(ctx, DataFileName("topbbs.dat"), 2);
    out.Sequence("1;32m");
    out.Text(" THE TOP BOARD");
    out.LineEnd();
    out.Sequence("0;32m");
    out.Text("[");
    out.Sequence("1;35m");
    out.Text(Line(lines, 1));
    out.Sequence("0;32m");
    out.Text("] ");
    out.Sequence("0;32m");
    out.Text("with [");
    out.Sequence("1;33m");
    out.Text(Line(lines, 0));
    out.Sequence("0;32m");
    out.Text("] total kills.");
    out.LineEnd();
  }

  // Made again from the rank files at every run: the rename is enough.
  ReplaceFileContents(ctx, "ansi\\ibtops.ans", "ansi\\ibtops.$$$", out.Ansi(), Durability::kRenameOnly);
  return out;
}

}  // namespace zep
