// Run mode STATUS: the league as this board sees it, on one screen (the
// plain transcript without a terminal), changing no file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zep {

struct Context;
struct IbbsConfig;

// A board from which nothing came for more than this many days is marked.
inline constexpr int kDefaultQuietDays = 7;
inline constexpr int kMaxQuietDays = 3650;

// The number of days a STATUS run takes from its second word: empty is the
// default; anything but a number from 1 to kMaxQuietDays is nullopt.
std::optional<int> QuietDaysFrom(std::string_view word);

// Every board of site.dat (its index, name and address, when its
// users<N>.dat and ghetto<N>.dat last arrived and how many records they
// hold, a mark on a quiet board), then what waits to go out (each archive
// of OutzipDir as waiting for the tosser, Sent by it or kept from before,
// with its age, the kept ones one line when there are many; files in
// OutfilesDir) and what waits to come in (mail packets the tosser has not
// taken from the mailer's received files, messages for this board's door
// in the netmail directory, archives in InzipDir, files in infiles and why
// they wait).
void ShowLeagueStatus(Context& ctx, const IbbsConfig& cfg, int quiet_days);

}  // namespace zep
