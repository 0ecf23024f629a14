#include "site_pages.h"

#include <algorithm>
#include <thread>
#include <mutex>
#include <exception>
#include <atomic>
#include <charconv>
#include <cmath>
#include <map>

#include "console/color.h"
#include "console/text.h"
#include "html_bulletin.h"
#include "web_text.h"

namespace zep {
namespace {

constexpr const char* kSchema = "zep-league-site/1";

struct RankingText {
  const char* title;
  const char* unit;
};

// By the builders' order (kRankings).
constexpr RankingText kRankingTexts[kRankingCount] = {
    {"The top female killers", "total kills"},   {"The top male killers", "total kills"},
    {"The richest women", "gold"},               {"The richest men", "gold"},
    {"The most powerful women", "power points"}, {"The most powerful men", "power points"},
    {"The most powerful ghetto bosses", "total kills"}, {"The best runners", "wins"},
    {"The top boards", "total kills"},
};

// n with thousands separators (FormatThousands), appended.
void AppendThousands(std::string& out, int64_t n) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  const char* digits = buf;
  if (*digits == '-') out += *digits++;
  const size_t len = static_cast<size_t>(end - digits);
  for (size_t i = 0; i < len; ++i) {
    if (i > 0 && (len - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

// A real number rounded to the nearest whole one (FormatThousandsReal).
int64_t Whole(double x) {
  constexpr double kLimit = 9.2e18;
  if (std::isnan(x)) return 0;
  return std::llround(std::clamp(x, -kLimit, kLimit));
}

int64_t ShownValue(double v, Measure m) {
  return m == Measure::kRaceWins ? static_cast<int64_t>(static_cast<int32_t>(v)) : Whole(v);
}

std::string ValueText(double v, Measure m) {
  std::string out;
  AppendThousands(out, ShownValue(v, m));
  return out;
}

std::string JsonNumber(double v) {
  char buf[32];
  // Whole numbers (all but some gold) as integers: the shortest form either way.
  const bool whole = v == std::floor(v) && std::fabs(v) < 9007199254740992.0;
  const auto r = whole ? std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v))
                       : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string TimeText(std::time_t t) {
  if (t == 0) return "never";
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M %Z", &tm);
  return buf;
}

std::string UtcText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// A gangster's name as the bulletin shows it: without its colour codes.
std::string Plain(const std::string& name) { return StripColorCodes(name); }

// A literal appended without measuring it again.
template <size_t N>
void Put(std::string& out, const char (&text)[N]) {
  out.append(text, N - 1);
}

// ---- HTML ---------------------------------------------------------------

void Head(std::string& out, const SiteInput& in, std::string_view title_cp437) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  AppendHtml(out, title_cp437);
  if (!in.league_name.empty()) {
    Put(out, " - ");
    AppendHtml(out, in.league_name);
  }
  Put(out, "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n<header>\n<nav>");
  Put(out, "<a href=\"index.html\">League</a> <a href=\"history.html\">History</a>");
  for (const RankingRules& r : kRankings) {
    out += " <a href=\"" + RankingPageName(r, 0) + "\">";
    out += r.file;
    Put(out, "</a>");
  }
  Put(out, "</nav>\n</header>\n<main>\n");
}

void Foot(std::string& out, const SiteInput& in) {
  out += "</main>\n<footer>Made by lgrank at " + TimeText(in.now) + ".</footer>\n</body>\n</html>\n";
}

void Cell(std::string& out, std::string_view cp437, const char* cls = nullptr) {
  out += cls ? std::string("<td class=\"") + cls + "\">" : std::string("<td>");
  AppendHtml(out, cp437);
  Put(out, "</td>");
}

void NumberCell(std::string& out, const std::string& text) {
  Put(out, "<td>");
  out += text;
  Put(out, "</td>");
}

// A count as it is, and a value with thousands separators.
void CountCell(std::string& out, uint64_t n) {
  char buf[24];
  Put(out, "<td>");
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
  Put(out, "</td>");
}

void ThousandsCell(std::string& out, int64_t n) {
  Put(out, "<td>");
  AppendThousands(out, n);
  Put(out, "</td>");
}

// A text already made HTML.
void HtmlCell(std::string& out, const std::string& html) {
  Put(out, "<td>");
  out += html;
  Put(out, "</td>");
}

void BoardLink(std::string& out, const BoardRow& b, const std::string& anchor = {}) {
  Put(out, "<a href=\"board");
  out += std::to_string(b.number);
  Put(out, ".html");
  out += anchor;
  Put(out, "\">");
  out += b.html_name;
  Put(out, "</a>");
}

std::string StateOf(const BoardRow& b, const BoardFiles& f) {
  std::string s;
  if (b.hub) s += "hub ";
  if (f.own) s += "this board ";
  if (f.late) s += "late";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void LeagueTable(std::string& out, const SiteInput& in) {
  Put(out, "<h2 id=\"boards\">The boards</h2>\n");
  if (!in.league->sites_read) {
    Put(out, "<p>No site.dat: this board knows no league yet.</p>\n");
    return;
  }
  out +=
      "<div class=\"wide\"><table>\n<thead><tr><th>N</th><th>Board</th><th>Address</th><th>Players</th>"
      "<th>Gangsters</th><th>Last arrival</th><th>State</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < in.league->boards.size(); ++i) {
    const BoardRow& b = in.league->boards[i];
    const BoardFiles& f = in.files[i];
    out += f.late ? "<tr class=\"late\">" : "<tr>";
    NumberCell(out, std::to_string(b.number));
    Put(out, "<td>");
    BoardLink(out, b);
    Put(out, "</td>");
    Cell(out, b.address);
    NumberCell(out, FormatThousands(static_cast<int64_t>(f.players)));
    NumberCell(out, FormatThousands(static_cast<int64_t>(b.gangsters.size())));
    Cell(out, TimeText(f.last_arrival));
    Cell(out, StateOf(b, f));
    Put(out, "</tr>\n");
  }
  out += "</tbody></table></div>\n<p class=\"note\">Late: nothing came for more than " +
         std::to_string(kLateDays) + " days.</p>\n";
}

void LeaderCells(std::string& out, const SiteInput& in, const RankingRules& r, const std::vector<RankedRow>& rows) {
  if (rows.empty()) {
    Put(out, "<td colspan=\"3\">nobody yet</td>");
    return;
  }
  const RankedRow& top = rows.front();
  const BoardRow& b = in.league->boards[top.board];
  if (top.gangster >= 0) {
    const GangsterRow& g = b.gangsters[static_cast<size_t>(top.gangster)];
    HtmlCell(out, g.html_plain);
    Put(out, "<td>");
    BoardLink(out, b, "#g" + std::to_string(g.record));
    Put(out, "</td>");
  } else {
    Put(out, "<td></td><td>");
    BoardLink(out, b);
    Put(out, "</td>");
  }
  NumberCell(out, ValueText(top.value, r.measure));
}

std::string FrontPage(const SiteInput& in, const RankedLists& ranked) {
  std::string out;
  Head(out, in, "VavAD ToP StatS");
  Put(out, "<h1>");
  AppendHtml(out, in.league_name.empty() ? std::string("The league") : in.league_name);
  out += "</h1>\n<p>Rankings of " + TimeText(in.now) + ".</p>\n<pre class=\"bulletin\">\n";
  AppendBulletinLines(out, *in.bulletin);
  Put(out, "</pre>\n");
  LeagueTable(out, in);
  out +=
      "<h2 id=\"rankings\">The rankings</h2>\n<div class=\"wide\"><table>\n<thead><tr><th>Ranking</th>"
      "<th>Leader</th><th>Board</th><th>Value</th><th>Ranked</th></tr></thead>\n<tbody>\n";
  for (size_t k = 0; k < kRankingCount; ++k) {
    out += "<tr><td><a href=\"" + RankingPageName(kRankings[k], 0) + "\">" + kRankingTexts[k].title + "</a></td>";
    LeaderCells(out, in, kRankings[k], ranked[k]);
    NumberCell(out, FormatThousands(static_cast<int64_t>(ranked[k].size())));
    Put(out, "</tr>\n");
  }
  Put(out, "</tbody></table></div>\n<p><a href=\"history.html\">How the leaders changed</a></p>\n");
  Foot(out, in);
  return out;
}

void Pager(std::string& out, const RankingRules& r, size_t page, size_t pages) {
  if (pages <= 1) return;
  Put(out, "<nav class=\"pages\">Page:");
  for (size_t p = 0; p < pages; ++p) {
    if (p == page) {
      out += " <strong>" + std::to_string(p + 1) + "</strong>";
    } else {
      out += " <a href=\"" + RankingPageName(r, p) + "\">" + std::to_string(p + 1) + "</a>";
    }
  }
  Put(out, "</nav>\n");
}

std::string RankingPage(const SiteInput& in, size_t k, const std::vector<RankedRow>& rows, size_t page) {
  const RankingRules& r = kRankings[k];
  const size_t pages = std::max<size_t>(1, (rows.size() + kRowsPerPage - 1) / kRowsPerPage);
  std::string out;
  Head(out, in, kRankingTexts[k].title);
  out += std::string("<h1>") + kRankingTexts[k].title + "</h1>\n<p>" +
         FormatThousands(static_cast<int64_t>(rows.size())) + " ranked, by " + kRankingTexts[k].unit +
         " (rank file " + r.file + ".dat; as data: <a href=\"" + r.file + ".json\">" + r.file + ".json</a>).</p>\n";
  Pager(out, r, page, pages);
  const bool boards = r.measure == Measure::kBoardKills;
  out += boards ? "<div class=\"wide\"><table>\n<thead><tr><th>#</th><th>Board</th><th>Value</th></tr></thead>\n<tbody>\n"
                : "<div class=\"wide\"><table>\n<thead><tr><th>#</th><th>Gangster</th><th>Board</th><th>Value</th>"
                  "</tr></thead>\n<tbody>\n";
  const size_t first = page * kRowsPerPage, last = std::min(rows.size(), first + kRowsPerPage);
  out.reserve(out.size() + (last - first) * 160);
  for (size_t i = first; i < last; ++i) {
    const RankedRow& row = rows[i];
    const BoardRow& b = in.league->boards[row.board];
    Put(out, "<tr>");
    CountCell(out, i + 1);
    if (row.gangster >= 0) {
      const GangsterRow& g = b.gangsters[static_cast<size_t>(row.gangster)];
      HtmlCell(out, g.html_plain);
      Put(out, "<td>");
      BoardLink(out, b, "#g" + std::to_string(g.record));
    } else {
      Put(out, "<td>");
      BoardLink(out, b);
    }
    Put(out, "</td>");
    ThousandsCell(out, ShownValue(row.value, r.measure));
    Put(out, "</tr>\n");
  }
  if (rows.empty()) Put(out, "<tr><td colspan=\"4\">Nobody is ranked yet.</td></tr>\n");
  Put(out, "</tbody></table></div>\n");
  Pager(out, r, page, pages);
  Foot(out, in);
  return out;
}

std::string BoardPage(const SiteInput& in, size_t i) {
  const BoardRow& b = in.league->boards[i];
  const BoardFiles& f = in.files[i];
  std::string out;
  out.reserve(b.gangsters.size() * 160 + 4096);
  Head(out, in, b.name);
  Put(out, "<h1>");
  AppendHtml(out, b.name);
  out += "</h1>\n<dl>\n<dt>Number</dt><dd>" + std::to_string(b.number) + "</dd>\n<dt>Address</dt><dd>";
  AppendHtml(out, b.address);
  Put(out, "</dd>\n<dt>Sysop</dt><dd>");
  AppendHtml(out, b.sysop);
  Put(out, "</dd>\n<dt>Location</dt><dd>");
  AppendHtml(out, b.location);
  out += "</dd>\n<dt>Players</dt><dd>" + FormatThousands(static_cast<int64_t>(f.players)) +
         "</dd>\n<dt>Gangsters</dt><dd>" + FormatThousands(static_cast<int64_t>(b.gangsters.size())) +
         "</dd>\n<dt>Last arrival</dt><dd>" + TimeText(f.last_arrival) + "</dd>\n";
  const std::string state = StateOf(b, f);
  if (!state.empty()) out += "<dt>State</dt><dd>" + state + "</dd>\n";
  Put(out, "</dl>\n");
  if (!b.ghetto_read) {
    Put(out, "<p>Its gangster file has not come yet.</p>\n");
  } else {
    out +=
        "<div class=\"wide\"><table>\n<thead><tr><th>Record</th><th>Gangster</th><th>Sex</th><th>Boss</th>"
        "<th>Kills</th><th>Gold</th><th>Power</th><th>Race wins</th></tr></thead>\n<tbody>\n";
    for (const GangsterRow& g : b.gangsters) {
      out += "<tr id=\"g" + std::to_string(g.record) + "\">";
      CountCell(out, g.record);
      HtmlCell(out, g.html_plain);
      Cell(out, g.sex);
      Cell(out, g.boss ? "boss" : "");
      ThousandsCell(out, g.total_kills);
      ThousandsCell(out, Whole(g.gold));
      ThousandsCell(out, g.power);
      ThousandsCell(out, g.race_wins);
      Put(out, "</tr>\n");
    }
    if (b.gangsters.empty()) Put(out, "<tr><td colspan=\"8\">No gangster of a player.</td></tr>\n");
    Put(out, "</tbody></table></div>\n");
  }
  Foot(out, in);
  return out;
}

// ---- history --------------------------------------------------------------

struct BoardEvent {
  std::time_t time;
  uint32_t number;
  std::string name;
  const char* what;
};

bool Silent(const HistoryBoard& b, int64_t at) {
  return b.last_arrival == 0 || at - b.last_arrival > int64_t{kLateDays} * 86400;
}

std::vector<BoardEvent> BoardEvents(const std::vector<HistoryRound>& rounds) {
  std::vector<BoardEvent> out;
  for (size_t r = 1; r < rounds.size(); ++r) {
    std::map<uint32_t, const HistoryBoard*> before;
    for (const HistoryBoard& b : rounds[r - 1].boards) before[b.number] = &b;
    for (const HistoryBoard& b : rounds[r].boards) {
      auto it = before.find(b.number);
      if (it == before.end()) {
        out.push_back({static_cast<std::time_t>(rounds[r].time), b.number, b.name, "joined"});
      } else if (Silent(b, rounds[r].time) && !Silent(*it->second, rounds[r - 1].time)) {
        out.push_back({static_cast<std::time_t>(rounds[r].time), b.number, b.name, "fell silent"});
      } else if (!Silent(b, rounds[r].time) && Silent(*it->second, rounds[r - 1].time)) {
        out.push_back({static_cast<std::time_t>(rounds[r].time), b.number, b.name, "sent again"});
      }
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string HistoryPage(const SiteInput& in) {
  std::string out;
  Head(out, in, "History");
  const size_t runs = in.history.size();
  out += "<h1>History</h1>\n<p>" +
         (runs == 1 ? std::string("The last run.") : "The last " + std::to_string(runs) + " runs, newest first.") +
         "</p>\n";
  Put(out, "<h2>The boards</h2>\n");
  const std::vector<BoardEvent> events = BoardEvents(in.history);
  if (events.empty()) {
    Put(out, "<p>No board joined or fell silent in these runs.</p>\n");
  } else {
    Put(out, "<ul>\n");
    for (const BoardEvent& e : events) {
      out += "<li>" + TimeText(e.time) + ": <a href=\"" + BoardPageName(e.number) + "\">";
      AppendHtml(out, e.name);
      out += std::string("</a> ") + e.what + "</li>\n";
    }
    Put(out, "</ul>\n");
  }
  out +=
      "<div class=\"wide\"><table>\n<thead><tr><th>Run</th><th>Boards</th><th>Players</th><th>Gangsters</th>"
      "</tr></thead>\n<tbody>\n";
  for (auto r = in.history.rbegin(); r != in.history.rend(); ++r) {
    uint64_t players = 0, gangsters = 0;
    for (const HistoryBoard& b : r->boards) {
      players += b.players;
      gangsters += b.gangsters;
    }
    Put(out, "<tr>");
    Cell(out, TimeText(static_cast<std::time_t>(r->time)));
    NumberCell(out, std::to_string(r->boards.size()));
    NumberCell(out, FormatThousands(static_cast<int64_t>(players)));
    NumberCell(out, FormatThousands(static_cast<int64_t>(gangsters)));
    Put(out, "</tr>\n");
  }
  Put(out, "</tbody></table></div>\n");
  for (size_t k = 0; k < kRankingCount; ++k) {
    const RankingRules& rules = kRankings[k];
    out += std::string("<h2 id=\"") + rules.file + "\">" + kRankingTexts[k].title +
           "</h2>\n<div class=\"wide\"><table>\n<thead><tr><th>Run</th><th>Leader</th><th>Board</th>"
           "<th>Value</th></tr></thead>\n<tbody>\n";
    for (auto r = in.history.rbegin(); r != in.history.rend(); ++r) {
      auto l = std::find_if(r->leaders.begin(), r->leaders.end(),
                            [&](const HistoryLeader& x) { return x.ranking == rules.file; });
      Put(out, "<tr>");
      Cell(out, TimeText(static_cast<std::time_t>(r->time)));
      if (l == r->leaders.end()) {
        Put(out, "<td colspan=\"3\">nobody</td>");
      } else {
        Cell(out, Plain(l->name));
        Cell(out, l->board_name);
        NumberCell(out, ValueText(l->value, rules.measure));
      }
      Put(out, "</tr>\n");
    }
    Put(out, "</tbody></table></div>\n");
  }
  Foot(out, in);
  return out;
}

// ---- JSON -------------------------------------------------------------------

void JsonField(std::string& out, const char* key, const std::string& raw, bool comma = true) {
  out += '"';
  out += key;
  Put(out, "\":");
  out += raw;
  if (comma) out += ',';
}

std::string JsonTime(std::time_t t) { return t == 0 ? "null" : Json(UtcText(t)); }

void JsonGangster(std::string& out, const GangsterRow& g) {
  out += '{';
  JsonField(out, "record", std::to_string(g.record));
  JsonField(out, "name", g.json_name);
  JsonField(out, "plain", g.json_plain);
  JsonField(out, "sex", Json(g.sex));
  JsonField(out, "boss", g.boss ? "true" : "false");
  JsonField(out, "kills1", std::to_string(g.kills1));
  JsonField(out, "kills2", std::to_string(g.kills2));
  JsonField(out, "total_kills", std::to_string(g.total_kills));
  JsonField(out, "gold", JsonNumber(g.gold));
  JsonField(out, "power", std::to_string(g.power));
  JsonField(out, "race_wins", std::to_string(g.race_wins), false);
  out += '}';
}

void JsonBoardHead(std::string& out, const BoardRow& b, const BoardFiles& f) {
  JsonField(out, "number", std::to_string(b.number));
  JsonField(out, "name", b.json_name);
  JsonField(out, "address", Json(b.address));
  JsonField(out, "sysop", Json(b.sysop));
  JsonField(out, "location", Json(b.location));
  JsonField(out, "hub", b.hub ? "true" : "false");
  JsonField(out, "own", f.own ? "true" : "false");
  JsonField(out, "players", std::to_string(f.players));
  JsonField(out, "gangsters", std::to_string(b.gangsters.size()));
  JsonField(out, "last_arrival", JsonTime(f.last_arrival));
  JsonField(out, "late", f.late ? "true" : "false");
  JsonField(out, "page", Json(BoardPageName(b.number)));
}

std::string DataName(const std::string& page) { return page.substr(0, page.rfind('.')) + ".json"; }

void JsonLeader(std::string& out, const SiteInput& in, const RankedRow& row) {
  const BoardRow& b = in.league->boards[row.board];
  out += '{';
  JsonField(out, "board", std::to_string(b.number));
  if (row.gangster >= 0) {
    const GangsterRow& g = b.gangsters[static_cast<size_t>(row.gangster)];
    JsonField(out, "record", std::to_string(g.record));
    JsonField(out, "name", g.json_name);
    JsonField(out, "plain", g.json_plain);
  }
  JsonField(out, "value", JsonNumber(row.value), false);
  out += '}';
}

std::string LeagueJson(const SiteInput& in, const RankedLists& ranked) {
  std::string out = "{";
  JsonField(out, "schema", Json(kSchema));
  JsonField(out, "league", Json(in.league_name));
  JsonField(out, "time", JsonTime(in.now));
  Put(out, "\"boards\":[");
  for (size_t i = 0; i < in.league->boards.size(); ++i) {
    if (i) out += ',';
    out += '{';
    JsonBoardHead(out, in.league->boards[i], in.files[i]);
    JsonField(out, "data", Json(DataName(BoardPageName(in.league->boards[i].number))), false);
    out += '}';
  }
  Put(out, "],\"rankings\":[");
  for (size_t k = 0; k < kRankingCount; ++k) {
    if (k) out += ',';
    out += '{';
    JsonField(out, "file", Json(kRankings[k].file));
    JsonField(out, "title", Json(kRankingTexts[k].title));
    JsonField(out, "unit", Json(kRankingTexts[k].unit));
    JsonField(out, "ranked", std::to_string(ranked[k].size()));
    JsonField(out, "page", Json(RankingPageName(kRankings[k], 0)));
    JsonField(out, "data", Json(DataName(RankingPageName(kRankings[k], 0))));
    Put(out, "\"leader\":");
    if (ranked[k].empty()) {
      Put(out, "null");
    } else {
      JsonLeader(out, in, ranked[k].front());
    }
    out += '}';
  }
  Put(out, "]}\n");
  return out;
}

std::string RankingJson(const SiteInput& in, size_t k, const std::vector<RankedRow>& rows) {
  std::string out = "{";
  JsonField(out, "schema", Json(kSchema));
  JsonField(out, "file", Json(kRankings[k].file));
  JsonField(out, "title", Json(kRankingTexts[k].title));
  JsonField(out, "unit", Json(kRankingTexts[k].unit));
  // Each row names its gangster by board and record: the names are in the
  // boards' data.
  Put(out, "\"rows\":[");
  out.reserve(out.size() + rows.size() * 40);
  for (size_t i = 0; i < rows.size(); ++i) {
    const RankedRow& row = rows[i];
    const BoardRow& b = in.league->boards[row.board];
    if (i) out += ',';
    Put(out, "{\"board\":");
    out += std::to_string(b.number);
    if (row.gangster >= 0) {
      Put(out, ",\"record\":");
      out += std::to_string(b.gangsters[static_cast<size_t>(row.gangster)].record);
    }
    Put(out, ",\"value\":");
    out += JsonNumber(row.value);
    out += '}';
  }
  Put(out, "]}\n");
  return out;
}

std::string BoardJson(const SiteInput& in, size_t i) {
  const BoardRow& b = in.league->boards[i];
  std::string out = "{";
  out.reserve(b.gangsters.size() * 240 + 1024);
  JsonField(out, "schema", Json(kSchema));
  JsonBoardHead(out, b, in.files[i]);
  Put(out, "\"gangsters\":[");
  for (size_t k = 0; k < b.gangsters.size(); ++k) {
    if (k) out += ',';
    JsonGangster(out, b.gangsters[k]);
  }
  Put(out, "]}\n");
  return out;
}

std::string HistoryJson(const SiteInput& in) {
  std::string out = "{";
  JsonField(out, "schema", Json(kSchema));
  Put(out, "\"rounds\":[");
  for (size_t r = 0; r < in.history.size(); ++r) {
    const HistoryRound& round = in.history[r];
    if (r) out += ',';
    out += '{';
    JsonField(out, "time", JsonTime(static_cast<std::time_t>(round.time)));
    Put(out, "\"leaders\":[");
    for (size_t i = 0; i < round.leaders.size(); ++i) {
      const HistoryLeader& l = round.leaders[i];
      if (i) out += ',';
      out += '{';
      JsonField(out, "file", Json(l.ranking));
      JsonField(out, "value", JsonNumber(l.value));
      JsonField(out, "board", l.board < 0 ? "null" : std::to_string(l.board));
      JsonField(out, "name", Json(l.name));
      JsonField(out, "board_name", Json(l.board_name), false);
      out += '}';
    }
    Put(out, "],\"boards\":[");
    for (size_t i = 0; i < round.boards.size(); ++i) {
      const HistoryBoard& b = round.boards[i];
      if (i) out += ',';
      out += '{';
      JsonField(out, "number", std::to_string(b.number));
      JsonField(out, "name", Json(b.name));
      JsonField(out, "players", std::to_string(b.players));
      JsonField(out, "gangsters", std::to_string(b.gangsters));
      JsonField(out, "last_arrival", JsonTime(static_cast<std::time_t>(b.last_arrival)), false);
      out += '}';
    }
    Put(out, "]}");
  }
  Put(out, "]}\n");
  return out;
}

std::string StyleSheet() {
  std::string out =
      "body { font-family: sans-serif; margin: 0 auto; max-width: 70em; padding: 0 0.5em; background: #fff;"
      " color: #111; }\n"
      "header nav { display: flex; flex-wrap: wrap; gap: 0.3em 0.8em; padding: 0.5em 0;"
      " border-bottom: 1px solid #ccc; }\n"
      "h1 { font-size: 1.6em; }\n"
      "h1, td, dd { overflow-wrap: anywhere; }\n"
      ".wide { overflow-x: auto; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { padding: 0.2em 0.6em; border-bottom: 1px solid #ddd; text-align: left; }\n"
      "td { font-variant-numeric: tabular-nums; }\n"
      "tr.late td { color: #a00; }\n"
      "tr:target { background: #ffd; }\n"
      ".note, footer { color: #555; font-size: 0.9em; }\n"
      "footer { margin: 2em 0 1em; }\n"
      "dl { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }\n"
      "dd { margin: 0; }\n"
      "pre.bulletin { background: #000000; color: #aaaaaa; padding: 0.5em; overflow-x: auto;"
      " font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; font-size: 16px; line-height: 1.25; }\n"
      "@media (max-width: 40em) { pre.bulletin { font-size: 10px; } }\n";
  out += BulletinColourRules();
  return out;
}

}  // namespace

std::string RankingPageName(const RankingRules& r, size_t page) {
  return std::string(r.file) + (page == 0 ? std::string() : "-" + std::to_string(page + 1)) + ".html";
}

std::string BoardPageName(uint32_t number) { return "board" + std::to_string(number) + ".html"; }

RankedLists RankLists(const LeagueFacts& league) {
  RankedLists ranked;
  for (const RankingRules& r : kRankings) ranked.push_back(RankedList(league, r));
  return ranked;
}

HistoryRound RoundOf(const SiteInput& in, const RankedLists& ranked) {
  HistoryRound round;
  round.time = in.now;
  for (size_t k = 0; k < kRankingCount; ++k) {
    const std::vector<RankedRow>& rows = ranked[k];
    if (rows.empty()) continue;
    const BoardRow& b = in.league->boards[rows.front().board];
    HistoryLeader& l = round.leaders.emplace_back();
    l.ranking = kRankings[k].file;
    l.value = rows.front().value;
    l.board = b.number;
    l.board_name = b.name;
    if (rows.front().gangster >= 0) l.name = b.gangsters[static_cast<size_t>(rows.front().gangster)].name;
  }
  for (size_t i = 0; i < in.league->boards.size(); ++i) {
    const BoardRow& b = in.league->boards[i];
    round.boards.push_back({b.number, in.files[i].players, b.gangsters.size(),
                            static_cast<int64_t>(in.files[i].last_arrival), b.name});
  }
  return round;
}

namespace {

// Each file of the site as a step that makes it.
std::vector<std::function<void(const SiteSink&)>> SiteSteps(const SiteInput& in, const RankedLists& ranked) {
  std::vector<std::function<void(const SiteSink&)>> steps;
  steps.push_back([&](const SiteSink& put) { put("style.css", StyleSheet()); });
  steps.push_back([&](const SiteSink& put) { put("index.html", FrontPage(in, ranked)); });
  steps.push_back([&](const SiteSink& put) { put("league.json", LeagueJson(in, ranked)); });
  steps.push_back([&](const SiteSink& put) { put("history.html", HistoryPage(in)); });
  steps.push_back([&](const SiteSink& put) { put("history.json", HistoryJson(in)); });
  for (size_t k = 0; k < kRankingCount; ++k) {
    const size_t pages = std::max<size_t>(1, (ranked[k].size() + kRowsPerPage - 1) / kRowsPerPage);
    for (size_t p = 0; p < pages; ++p) {
      steps.push_back([&, k, p](const SiteSink& put) {
        put(RankingPageName(kRankings[k], p), RankingPage(in, k, ranked[k], p));
      });
    }
    steps.push_back([&, k](const SiteSink& put) {
      put(DataName(RankingPageName(kRankings[k], 0)), RankingJson(in, k, ranked[k]));
    });
  }
  for (size_t i = 0; i < in.league->boards.size(); ++i) {
    steps.push_back([&, i](const SiteSink& put) { put(BoardPageName(in.league->boards[i].number), BoardPage(in, i)); });
    steps.push_back([&, i](const SiteSink& put) {
      put(DataName(BoardPageName(in.league->boards[i].number)), BoardJson(in, i));
    });
  }
  return steps;
}

}  // namespace

void BuildSite(const SiteInput& in, const RankedLists& ranked, const SiteSink& put, unsigned threads) {
  const auto steps = SiteSteps(in, ranked);
  threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<size_t>(1, steps.size())));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first_failure;
  std::mutex failure_mu;
  // Each worker takes the next step until none is left or one has failed;
  // the first failure (a ProgramExit of the file layer) ends the build.
  auto work = [&] {
    while (!failed) {
      const size_t k = next++;
      if (k >= steps.size()) break;
      try {
        steps[k](put);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_mu);
        if (!failed.exchange(true)) first_failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace zep
