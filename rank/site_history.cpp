#include "site_history.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "files/dos_file.h"
#include "host/exit.h"

namespace zep {
namespace {

// Each text is '=' and its bytes, so an empty one is a word too.
std::string Escape(std::string_view text) {
  std::string out = "=";
  for (unsigned char ch : text) {
    if (ch <= 0x20 || ch == 0x7F || ch == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
  if (text.empty() || text[0] != '=') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    const size_t end = std::min(line.find(' ', i), line.size());
    out.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

template <typename T>
bool Number(std::string_view word, T& out) {
  const auto r = std::from_chars(word.data(), word.data() + word.size(), out);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

bool Real(std::string_view word, double& out) {
  // Written whole (%.0f): an integer of up to 17 digits with its sign.
  int64_t n = 0;
  if (!Number(word, n)) return false;
  out = static_cast<double>(n);
  return true;
}

bool ParseLeader(const std::vector<std::string_view>& w, HistoryLeader& l) {
  if (w.size() != 6 || w[1].empty()) return false;
  l.ranking = std::string(w[1]);
  if (!Real(w[2], l.value)) return false;
  if (w[3] == "-") {
    l.board = -1;
  } else if (!Number(w[3], l.board) || l.board < 0) {
    return false;
  }
  auto name = Unescape(w[4]), board = Unescape(w[5]);
  if (!name || !board) return false;
  l.name = *name;
  l.board_name = *board;
  return true;
}

bool ParseBoard(const std::vector<std::string_view>& w, HistoryBoard& b) {
  if (w.size() != 6) return false;
  auto name = Unescape(w[5]);
  if (!name || !Number(w[1], b.number) || !Number(w[2], b.players) || !Number(w[3], b.gangsters) ||
      !Number(w[4], b.last_arrival)) {
    return false;
  }
  b.name = *name;
  return true;
}

}  // namespace

std::vector<HistoryRound> ParseHistory(std::string_view text) {
  std::vector<HistoryRound> rounds;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = std::min(text.find('\n', i), text.size());
    std::string_view line = text.substr(i, end - i);
    i = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "round") {
      HistoryRound r;
      if (w.size() == 2 && Number(w[1], r.time)) rounds.push_back(std::move(r));
    } else if (rounds.empty()) {
      continue;
    } else if (w[0] == "leader") {
      HistoryLeader l;
      if (ParseLeader(w, l)) rounds.back().leaders.push_back(std::move(l));
    } else if (w[0] == "board") {
      HistoryBoard b;
      if (ParseBoard(w, b)) rounds.back().boards.push_back(std::move(b));
    }
  }
  return rounds;
}

std::string HistoryText(const std::vector<HistoryRound>& rounds) {
  std::string out;
  char buf[64];
  for (const HistoryRound& r : rounds) {
    out += "round " + std::to_string(r.time) + "\r\n";
    for (const HistoryLeader& l : r.leaders) {
      std::snprintf(buf, sizeof buf, "%.0f", l.value);
      out += "leader " + l.ranking + " " + buf + " " + (l.board < 0 ? "-" : std::to_string(l.board)) +
             " " + Escape(l.name) + " " + Escape(l.board_name) + "\r\n";
    }
    for (const HistoryBoard& b : r.boards) {
      out += "board " + std::to_string(b.number) + " " + std::to_string(b.players) + " " +
             std::to_string(b.gangsters) + " " + std::to_string(b.last_arrival) + " " + Escape(b.name) + "\r\n";
    }
  }
  return out;
}

std::vector<HistoryRound> ReadHistory(const Context& ctx) {
  int error = 0;
  std::optional<DosFile> f = DosFile::TryOpen(ctx, kHistoryFile, DosFile::Mode::kRead, &error);
  if (!f) {
    if (error == ENOENT) return {};
    DosFile::Open(ctx, kHistoryFile, DosFile::Mode::kRead);  // the report
  }
  std::string text(static_cast<size_t>(f->Size()), '\0');
  text.resize(f->ReadAt(0, text.data(), text.size()));
  return ParseHistory(text);
}

std::vector<HistoryRound> WithRound(std::vector<HistoryRound> rounds, HistoryRound now) {
  rounds.push_back(std::move(now));
  if (rounds.size() > kHistoryRounds) rounds.erase(rounds.begin(), rounds.end() - kHistoryRounds);
  return rounds;
}

void WriteHistory(const Context& ctx, const std::vector<HistoryRound>& rounds) {
  ReplaceFileContents(ctx, kHistoryFile, "ibhist.$$$", HistoryText(rounds));
}

}  // namespace zep
