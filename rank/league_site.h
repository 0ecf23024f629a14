// lgrank --site DIR: the league's web site (site_pages.h) written into DIR
// in one step. The whole site is built in a work directory beside DIR
// (".DIR.new"), then swapped with the old one in one rename and the old
// one removed, so a web server serves the old site or the new one, never a
// half-written one; a run killed on the way leaves the old site whole, and
// the next run removes what it left. The history file (which the site
// shows with this run in it) is replaced in one rename once the site is in
// place, so a run whose site failed adds no round.
#pragma once

#include <string_view>

#include "bulletin_text.h"
#include "league_facts.h"

namespace zep {

struct Context;

// The site's directory as a host path, checked before lgrank writes
// anything: the program ends (exit code 2, one line) when DIR is the game
// directory or holds it, or is an existing directory that neither is empty
// nor holds a site of ours (league.json).
std::string CheckSiteDir(const Context& ctx, std::string_view dir);

// The site into the directory CheckSiteDir gave.
void WriteLeagueSite(Context& ctx, const std::string& target, const LeagueFacts& league,
                     const BulletinText& bulletin);

}  // namespace zep
