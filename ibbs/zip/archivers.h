// pkzip and pkunzip: the league's archivers. zepibbs packs a board's
// outgoing files with
//     pkzip -EX <base>.Z<day><n> <dir>*.*   (-U -EX: adding to one not yet sent)
// and unpacks what other boards sent with
//     pkunzip -E -O <archive> <dir>      (or pkunzip -o <archive> <dir>)
// Archives are kept to what a DOS board's 16-bit unzip reads: deflate at
// best compression, DOS date and time and attributes, bare file names, no
// ZIP64, no data descriptors, no extra fields.
//
// An archive comes from another board, so pkunzip trusts nothing in it: an
// entry is written under the last component of its name only, inside the
// target directory, never as a link, device or directory, and one archive
// may unpack no more than kUnpackLimits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;

// Exit codes, numbered as the DOS archivers number theirs.
inline constexpr int kZipOk = 0;
inline constexpr int kZipWarning = 1;        // pkzip: a file was left out
inline constexpr int kZipBadArchive = 3;     // pkzip -u: the archive there is no ZIP archive
inline constexpr int kZipNothingToDo = 12;   // nothing to pack: an archive there stays as it is
inline constexpr int kZipWriteFailed = 14;   // the archive could not be written
inline constexpr int kZipBadCommand = 16;

inline constexpr int kUnzipRefused = 1;      // an entry was refused (see the README)
inline constexpr int kUnzipDamaged = 3;      // not a ZIP archive, or damaged data
inline constexpr int kUnzipNotFound = 9;     // no such archive, or it cannot be read
inline constexpr int kUnzipBadCommand = 10;
inline constexpr int kUnzipNoTarget = 11;    // the target directory does not exist
inline constexpr int kUnzipWriteFailed = 50; // a file could not be written (disk full...)

// What one archive may unpack at most. Far above any league's files: a
// board's player file of 10,000 players is 34 MB.
struct UnpackLimits {
  uint64_t bytes;
  uint64_t entries;
};
inline constexpr UnpackLimits kUnpackLimits{1ULL << 30, 10000};  // 1 GiB, 10,000 entries

int Pkzip(Context& ctx);

// Whether a word is one of pkzip's or pkunzip's own option words (letters in
// either case, several in one word: "-EX", "-u", "-eo").
bool IsPkzipOption(std::string_view word);
bool IsPkunzipOption(std::string_view word);

// A file as an archive holds it: its name (the bytes as stored), size and
// CRC-32.
struct ArchiveMember {
  std::string name;
  uint64_t size = 0;
  uint32_t crc = 0;
  bool operator==(const ArchiveMember&) const = default;
};
// The members of the ZIP archive at a host path, read whole through the
// file system layer; nullopt when it cannot be read or is no ZIP archive.
std::optional<std::vector<ArchiveMember>> ReadArchiveMembers(const std::string& host_path);
// A regular file (never through a link) as a member of that name would
// hold it; nullopt when it is no regular file or cannot be read.
std::optional<ArchiveMember> MemberForFile(const std::string& host_path, const std::string& name);
int Pkunzip(Context& ctx);
// Pkunzip with other limits (tests).
int PkunzipWithLimits(Context& ctx, const UnpackLimits& limits);

}  // namespace zep
