// The top-players bulletin ansi/ibtops.ans.
#include <string>
#include <vector>

#include "console/color.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "host/context.h"
#include "lgrank.h"
#include "files/text_file.h"

namespace zep {
namespace {

#define ESC "\x1b"
constexpr const char* kCrLf = "\r\n";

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

std::string WriteBulletin(Context& ctx) {
  ctx.con.ClrScr();
  // The directory as it is on disk (a DOS board's ANSI in capitals included).
  WriteColorLn(ctx.con, "`2Created top players ANSI file [`%" + GameSubdir(ctx, "ansi") + "ibtops.ans`2]");

  std::string out;
  out += ESC "[40m" ESC "[2J";
  out += kCrLf;
  out += CenterText(ESC "[1;37m  VavAD ToP StatS", 71) + kCrLf;
  out += ESC "[1;32m";
  for (int i = 0; i < 31; ++i) out += "-=";
  out += "-";
  out += kCrLf;
  out += kCrLf;

  for (const Section& s : kSections) {
    std::optional<std::string> source = SectionSource(ctx, s);
    if (!source) continue;
    std::vector<std::string> lines = ReadTextLines(ctx, *source, 3);
    const std::string name = StripColorCodes(Line(lines, 0));
    out += std::string(ESC "[1;32m") + s.heading + kCrLf;
    out += ESC "[1;35m" + name + " " ESC "[0;32mof [" ESC "[1;34m" + Line(lines, 2) +
           ESC "[0;32m] with " ESC "[1;33m" + Line(lines, 1) + " " ESC "[0;32m" + s.unit + kCrLf;
    out += kCrLf;
  }

  if (FileExists(ctx, DataFileName("topbbs.dat"))) {
    std::vector<std::string> lines = ReadTextLines(ctx, DataFileName("topbbs.dat"), 2);
    out += ESC "[1;32m THE TOP BOARD";
    out += kCrLf;
    out += ESC "[0;32m[" ESC "[1;35m" + Line(lines, 1) + ESC "[0;32m] " ESC "[0;32mwith [" ESC
           "[1;33m" + Line(lines, 0) + ESC "[0;32m] total kills." + kCrLf;
  }

  // Made again from the rank files at every run: the rename is enough.
  ReplaceFileContents(ctx, "ansi\\ibtops.ans", "ansi\\ibtops.$$$", out, Durability::kRenameOnly);
  return out;
}

}  // namespace zep
