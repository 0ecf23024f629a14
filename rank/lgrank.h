// lgrank: ranks the gangsters of every league board (data/ghetto<N>.dat for
// each record N of site.dat), writes the nine rank files in the data
// directory and the colour bulletin ansi/ibtops.ans from them.
#pragma once

#include <string>
#include <string_view>

#include "bulletin_text.h"

namespace zep {

class Console;
struct Context;
struct LeagueFacts;

// The program: the nine builders (RankAll), then the bulletin; exit code 0.
// With the arguments "--html FILE" it also writes the bulletin as an HTML
// page to FILE; "--html" without a file name ends it with exit code 1 and
// one line, before anything is done.
int Lgrank(Context& ctx);

// The nine builders below in one pass over the league: every board's
// gangster file is read once; screens and rank files are those of the nine
// builders run one after the other.
// With league, what the pass saw is kept there too (for the league's site).
void RankAll(Context& ctx, LeagueFacts* league = nullptr);

// The builders, in the order lgrank runs them. Each reads site.dat and every
// board's gangster file and replaces its rank file whenever its result
// changes.
void RankTopFemaleKiller(Context& ctx);   // data/ibfem.dat
void RankTopMaleKiller(Context& ctx);     // data/ibmal.dat
void RankRichestWoman(Context& ctx);      // data/ibmonf.dat
void RankRichestMan(Context& ctx);        // data/ibmonm.dat
void RankPowerWoman(Context& ctx);        // data/ibpowerf.dat
void RankPowerMan(Context& ctx);          // data/ibpowerm.dat
void RankTopBoss(Context& ctx);           // data/ibboss.dat
void RankTopRunner(Context& ctx);         // data/ibrace.dat
void RankTopBoard(Context& ctx);          // data/topbbs.dat

// The top-players bulletin ansi/ibtops.ans from the rank files; returns
// what was written, piece by piece (its Ansi() is the file's bytes).
BulletinText WriteBulletin(Context& ctx);

// Blue shade blocks around the title in white on blue; no line end. Leaves
// the colours blue on black.
void TitleBar(Console& con, std::string_view title);

// The text centred in width characters: width/2 - length/2 blanks in front,
// the rest behind. The length counts every byte, escape sequences included.
std::string CenterText(std::string_view text, int width);

}  // namespace zep
