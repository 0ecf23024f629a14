// Path files and the file and directory operations every program shares.
// Names are DOS names (see dos_path.h), relative to ctx.cwd.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

struct Context;

// The game's data directory under its main directory, as DOS names are
// written: file names are appended to it ("data\\users.dat").
inline constexpr std::string_view kDataDir = "data\\";
// The DOS name of a file in the data directory: DataFileName("users.dat") is
// "data\\users.dat".
inline std::string DataFileName(std::string_view file) { return std::string(kDataDir).append(file); }

// The first line of dpath.dat, or the program ends (exit code 2, ENOENT: the
// run could not do its job) with
// "`$ERROR `%I CAN'T LOCATE THE PATH TO THE DATA FILES.".
std::string ReadDataPath(Context& ctx);

// A regular file (not a directory); wildcards are not expanded.
bool FileExists(const Context& ctx, std::string_view name);
// Any entry (file, directory, hidden...) matching a name or DOS pattern.
bool EntryExists(const Context& ctx, std::string_view pattern);
// The path names a directory (a trailing separator makes no difference).
bool IsDirectory(const Context& ctx, std::string_view path);
// The path, blanks and trailing backslashes trimmed, names a directory that
// could be made the current one.
bool DirExists(const Context& ctx, std::string_view path);
// Creates the last level of the path when DirExists says it is missing.
void EnsureDir(Context& ctx, std::string_view path);
// Creates every missing level of the path; gives up quietly on a level that
// cannot be created.
void MakeDirChain(Context& ctx, std::string_view path);
// Deletes the file (and any twin of its name in another letter case).
void DeleteIfExists(Context& ctx, std::string_view name);
// The same for a file whose removal a step reports as done: a file that
// cannot be deleted ends the program through FailIo.
void DeleteOrFail(Context& ctx, std::string_view name);
// Deletes everything in the directory, then the directory. A missing
// directory is nothing to do; an entry that cannot be removed ends the
// program through FailIo. An empty path and the root are refused.
void DeleteTree(Context& ctx, std::string_view dir);

// 0 copied, 2 source cannot be opened, 3 destination cannot be created,
// 4 fewer bytes written than read.
inline constexpr uint8_t kCopyOk = 0, kCopyNoSource = 2, kCopyNoDest = 3, kCopyShort = 4;
uint8_t CopyFile(Context& ctx, std::string_view source, std::string_view dest);

struct FileSize {
  uint32_t size;
  std::string text;  // the size through FormatThousands
};
// The size of a regular, not hidden file; 0 when there is none.
FileSize FileSizeOf(const Context& ctx, std::string_view name);

// The host path under which a program can be started, or empty: the name
// itself, else each directory of PATH (':' or ';' separated) in turn; a name
// with a directory part is not searched on PATH. "X.EXE" and "X.COM" also
// match a program named X; only regular files with a run bit count.
std::string FindOnPath(const Context& ctx, std::string_view name);

// "`$<PATH\> `6doesn't exist, create it [`%Y/n`6]: " and MakeDirChain on yes.
void AskCreateDir(Context& ctx, std::string_view path);

}  // namespace zep
