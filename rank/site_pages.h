// The league's web site as files: plain HTML pages, one style sheet and the
// same facts as JSON beside them. Built from what the rankings' pass saw,
// the bulletin, the facts of each board's files and the history; nothing
// here touches a file.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bulletin_text.h"
#include "league_facts.h"
#include "site_history.h"

namespace zep {

// A board's files as they lie in the data directory.
struct BoardFiles {
  uint64_t players = 0;        // records of users<N>.dat
  std::time_t last_arrival = 0;  // the newer of users<N>.dat and ghetto<N>.dat (0: neither)
  bool own = false;            // this board (IBBS.CFG's own address)
  bool late = false;           // nothing came for more than kLateDays
};
inline constexpr int kLateDays = 7;

struct SiteInput {
  const LeagueFacts* league = nullptr;
  std::vector<BoardFiles> files;  // one for each board of league
  const BulletinText* bulletin = nullptr;
  std::string league_name;  // code page 437
  std::time_t now = 0;
  std::vector<HistoryRound> history;  // this run's round last
};

// Rows of a ranking page.
inline constexpr size_t kRowsPerPage = 1000;

// The nine rankings' lists, in the builders' order.
using RankedLists = std::vector<std::vector<RankedRow>>;
RankedLists RankLists(const LeagueFacts& league);

// Each file of the site, handed to put as soon as it is made, on up to
// threads threads at once (put must take that); an exception of put or of
// a page ends the build and comes out of it, after every thread stopped.
using SiteSink = std::function<void(const std::string& name, const std::string& bytes)>;
void BuildSite(const SiteInput& in, const RankedLists& ranked, const SiteSink& put, unsigned threads = 1);

// This run's round of the history: the nine leaders and the league table.
HistoryRound RoundOf(const SiteInput& in, const RankedLists& ranked);

// The page names, for links.
std::string RankingPageName(const RankingRules& r, size_t page);  // page from 0
std::string BoardPageName(uint32_t number);

}  // namespace zep
