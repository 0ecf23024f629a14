// The receiving half of the exchange: the game's messages in the netmail
// directory, their archives, and the league data they carry.
#pragma once

#include <string>
#include <string_view>

namespace zep {

struct Context;
struct IbbsConfig;

// The game's short name in the banners.
inline constexpr std::string_view kShortName = "Dadiviz";

// Every message for this board's door from a league board: its archive is
// copied from the mailer's received files into InzipDir and the message is
// deleted; then UnpackArchives (plain form).
void ScanNetmail(Context& ctx, const IbbsConfig& cfg);

// Every file of InzipDir unpacked into InfilesDir by PKUNZIP and deleted
// when it unpacked; full_screen clears the screen for each archive.
void UnpackArchives(Context& ctx, const IbbsConfig& cfg, bool full_screen);

// The league data of the subdirectory infiles: site.dat, each site's
// users<N>.dat and ghetto<N>.dat (into data), program upgrades and packs.
void ImportLeagueData(Context& ctx);

// Copies source over target (DOS names or host paths): the copy is built
// beside the target and renamed over it, so a run cut short never leaves a
// half-copied file. 0 copied; 2 (3) the source (its directory) cannot be
// found; 98 the disk is full; 1 any other failure (a source that is not a
// regular file itself, a symbolic link included). The target keeps the
// permission bits, and where the process may the owner and group, of the
// file it replaces; a run ended by a signal leaves no work file.
int CopyWithAttributes(Context& ctx, std::string_view source, std::string_view target);

// The received file name a message's Subject names: what follows its last
// '\' or '/'. Empty when that is empty, "." or "..", or holds a double
// quote or a control character.
std::string ReceivedFileName(std::string_view subject);

// A path for an archiver's argument string, which is split at blanks: the
// host path in double quotes.
std::string ArchiverArg(const Context& ctx, std::string_view dos_name);

// The host path of a program the board runs: found as RunDirect finds it,
// else beside this program's own file (the tools are installed together).
std::string ArchiverName(const Context& ctx, std::string_view dos_name);

}  // namespace zep
