// The record editors of the main menu. Each is called with the session and
// returns to the menu, which then redraws itself.
#pragma once

#include "session.h"

namespace zep::cfg {

void EditSites(CfgSession& s);           // entry 3: the league site editor
void EditTrivia(CfgSession& s);          // entry 4: the trivia editor
void EditScrambledWords(CfgSession& s);  // entry 6: the scrambled-word editor
void CreateNewLeague(CfgSession& s);     // entry 8: a new league
void EditHackerSites(CfgSession& s);     // entry 11: the hacker-site browser
void EditBadboyz(CfgSession& s);         // entry 13: the gangsta browser over badboyz.dat
void IgmManager(CfgSession& s);          // entry 15: the IGM manager
void EditGhetto(CfgSession& s);          // entry 16: the gangster editor over ghetto.dat
void MagazineStandSetup(CfgSession& s);  // entry 17: the text-file set-up menu
void SetupContest(CfgSession& s);        // entry 18: the contest set-up

}  // namespace zep::cfg
