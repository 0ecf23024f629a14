// The receiving half of the exchange: the game's messages in the netmail
// directory, their archives, and the league data they carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zep {

struct Context;
struct IbbsConfig;

// The game's short name in the banners.
inline constexpr std::string_view kShortName = "Dadiviz";

// Every message for this board's door from a league board: its archive is
// copied from the mailer's received files (the sender's arrival directory
// where ARRIVAL.CFG names one) into the sender's directory of InzipDir and
// the message is deleted once the archive is there (or known to be gone);
// then UnpackArchives (plain form). A message whose sender is not proven
// (sender.h) is moved into the subdirectory refused of the netmail
// directory, nothing of it taken. A malformed ARRIVAL.CFG ends the run
// before anything is touched.
void ScanNetmail(Context& ctx, const IbbsConfig& cfg);

// Every archive of InzipDir unpacked by PKUNZIP and deleted when it
// unpacked: one in a sender's directory into the same sender's directory of
// InfilesDir (through kUnpackingDir, never over a newer file that waits
// there: packed_order.h), one that lies in InzipDir itself (put there by the
// sysop) into InfilesDir. full_screen clears the screen for each archive.
void UnpackArchives(Context& ctx, const IbbsConfig& cfg, bool full_screen);

// Who started the import: zepibbs IN, for mail alone (files without a
// recorded sender stay for the sysop), or the sysop (LIN), who may take
// them.
enum class ImportRun { kMail, kSysop };

// The league data of the subdirectory infiles: site.dat, each site's
// users<N>.dat and ghetto<N>.dat (into data), program upgrades and packs,
// each taken only from a sender whose role allows it (cfg's ToAddress is
// the hub; without cfg no hub is known). What is refused goes into
// infiles/refused with a line.
void ImportLeagueData(Context& ctx, const IbbsConfig* cfg = nullptr, ImportRun run = ImportRun::kSysop);

// The directory of InzipDir and of infiles that holds what one board sent:
// ".from-" and its address with ':', '/' and '.' as '-' (66:100/1 gives
// ".from-66-100-1"); empty when the text is no net address.
std::string SenderDirName(std::string_view address);
// The address such a directory name stands for, or nullopt.
std::optional<std::string> SenderOfDir(std::string_view name);

// A directory for the exchange's own files (a sender's, the refused
// files) made where it is missing, with the owner and group of the
// directory it is made in where the process may give them; false when
// something else has the name or it cannot be made.
bool MakeWorkDir(const std::string& host_path);

// The subdirectory of infiles that keeps the files the import refused, and
// how many of them it keeps (the oldest go first).
inline constexpr std::string_view kRefusedDir = "refused";
inline constexpr size_t kRefusedKept = 200;

// The directory of a sender's directory of infiles that an archive is
// unpacked into before its files go into place.
inline constexpr std::string_view kUnpackingDir = ".unpacking";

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
