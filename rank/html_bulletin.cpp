#include "html_bulletin.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "console/color.h"
#include "files/dos_file.h"
#include "files/record_file.h"
#include "host/context.h"
#include "host/clock.h"
#include "host/cp437.h"
#include "records/site_record.h"
#include "web_text.h"

namespace zep {
namespace {

// The 16 colours of the DOS text screen, by attribute number.
constexpr const char* kDosColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// ANSI colour numbers (30-37, 40-47 less the tens) to DOS attribute colours.
constexpr uint8_t kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The defaults, light grey on black, are also what a reset returns to. Brightness is part of fg,
// as bit 3.
struct Pen {
  uint8_t fg = 7;  // DOS colour 0-15
  uint8_t bg = 0;  // DOS colour 0-7
  bool operator==(const Pen&) const = default;
};

// One select-graphic-rendition sequence's parameters applied to the pen.
void ApplySgr(Pen& pen, bool& bright, std::string_view params) {
  // The caller passes only digits and semicolons. An empty string still goes round once with n =
  // 0, so a sequence without parameters is a reset.
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(params.find(';', start), params.size());
    int n = 0;
    for (size_t i = start; i < end; ++i) n = n * 10 + (params[i] - '0');
    if (n == 0) {
      pen = Pen{};
      bright = false;
    } else if (n == 1) {
      bright = true;
    } else if (n == 22) {
      bright = false;
    } else if (n >= 30 && n <= 37) {
      pen.fg = kAnsiToDos[n - 30];
    } else if (n == 39) {
      pen.fg = 7;
    } else if (n >= 40 && n <= 47) {
      pen.bg = kAnsiToDos[n - 40];
    } else if (n == 49) {
      pen.bg = 0;
    }
    if (end >= params.size()) break;
    start = end + 1;
  }
  // Applied after all the parameters, so "1;33" and "33;1" give the same pen: 33 maps to 6, and
  // bright makes it 14. The mask takes off the brightness left from an earlier sequence.
  pen.fg = static_cast<uint8_t>((pen.fg & 7) | (bright ? 8 : 0));
}

class PageWriter {
 public:
  explicit PageWriter(std::string& out) : out_(out) {}

  void Text(const Pen& pen, std::string_view cp437) {
    if (cp437.empty()) return;
    if (!open_ || !(pen == shown_)) {
      Close();
      out_ += "<span class=\"f";
      out_ += std::to_string(pen.fg);
      if (pen.bg != 0) out_ += " b" + std::to_string(pen.bg);
      out_ += "\">";
      open_ = true;
      shown_ = pen;
    }
    AppendHtml(out_, cp437);
  }
  void EndLine() {
    Close();
    out_ += '\n';
  }
  void Close() {
    if (open_) out_ += "</span>";
    open_ = false;
  }

 private:
  std::string& out_;
  bool open_ = false;
  Pen shown_;
};

std::string TimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The name of the league's co-ordinating board: the first site marked as
// the hub, else site 0; empty without a readable site.dat.
std::string LeagueName(Context& ctx) {
  int error = 0;
  std::optional<DosFile> f = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead, &error);
  // Without site.dat the title just goes without a league name.
  if (!f) return {};
  RecordFile sites(std::move(*f), SiteRecord::kSize);
  SiteRecord site;
  std::optional<std::string> first;
  // Ends at the first site marked as hub, at the end of the file or at a record that cannot be
  // read; in the last two cases the first name read is used.
  for (uint64_t n = 0; n < sites.Count() && sites.Read(n, site.span()); ++n) {
    if (!first) first = site.BbsName();
    if (site.Hub() > 0) return StripColorCodes(site.BbsName());
  }
  return first ? StripColorCodes(*first) : std::string();
}

}  // namespace

std::string BulletinColourRules() {
  std::string out;
  for (int c = 0; c < 16; ++c) out += ".f" + std::to_string(c) + " { color: " + kDosColours[c] + "; }\n";
  for (int c = 1; c < 8; ++c) out += ".b" + std::to_string(c) + " { background: " + kDosColours[c] + "; }\n";
  return out;
}

void AppendBulletinLines(std::string& out, const BulletinText& bulletin) {
  PageWriter page(out);
  Pen pen;
  bool bright = false;
  for (const BulletinPiece& p : bulletin.Pieces()) {
    switch (p.kind) {
      case BulletinPiece::Kind::kSequence:
        // ESC[2J clears the screen the page starts with; other sequences
        // move nothing the bulletin uses.
        if (!p.bytes.empty() && p.bytes.back() == 'm') {
          ApplySgr(pen, bright, std::string_view(p.bytes).substr(0, p.bytes.size() - 1));
        }
        break;
      case BulletinPiece::Kind::kText: page.Text(pen, p.bytes); break;
      case BulletinPiece::Kind::kLineEnd: page.EndLine(); break;
    }
  }
  page.Close();
}

std::string BulletinHtml(const BulletinText& bulletin, std::string_view title) {
  std::string out;
  out.reserve(4096);
  out +=
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>";
  AppendHtml(out, title);
  out +=
      "</title>\n"
      "<style>\n"
      "html, body { background: #000000; color: #aaaaaa; margin: 0; }\n"
      "pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; font-size: 16px;"
      " line-height: 1.25; margin: 1em; background: #000000; }\n";
  out += BulletinColourRules();
  out +=
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<pre>\n";  // a line end right after <pre> is dropped by the parser
  AppendBulletinLines(out, bulletin);
  out +=
      "</pre>\n"
      "</body>\n"
      "</html>\n";
  return out;
}

std::string BulletinHtml(std::string_view ansi, std::string_view title) {
  return BulletinHtml(ParseAnsi(ansi), title);
}

// The name stays in code page 437 here; BulletinHtml converts and escapes it with the rest of the
// title.
std::string BulletinHtmlTitle(Context& ctx) {
  std::string title = "VavAD ToP StatS";
  const std::string league = LeagueName(ctx);
  if (!league.empty()) title += ": " + league;
  title += ", " + TimeText(ctx.clock.Now());
  return title;
}

void WriteHtmlBulletin(Context& ctx, std::string_view file, const BulletinText& bulletin) {
  const std::string page = BulletinHtml(bulletin, BulletinHtmlTitle(ctx));
  // Made again at every run, as the rank files are: the rename is enough.
  ReplaceFileContents(ctx, file, std::string(file) + ".$$$", page, Durability::kRenameOnly);
}

}  // namespace zep
