// Path files and the file and directory operations every program shares.
// Names are DOS names (see dos_path.h), relative to ctx.cwd.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

struct Context;

// The first line of dpath.dat, or the program ends (exit code 0) with
// "`$ERROR `%I CAN'T LOCATE THE PATH TO THE DATA FILES.".
std::string ReadDataPath(Context& ctx);

bool FileExists(const Context& ctx, std::string_view name);
bool EntryExists(const Context& ctx, std::string_view pattern);
bool IsDirectory(const Context& ctx, std::string_view path);
bool DirExists(const Context& ctx, std::string_view path);
void EnsureDir(Context& ctx, std::string_view path);
void MakeDirChain(Context& ctx, std::string_view path);
void DeleteIfExists(Context& ctx, std::string_view name);
void DeleteTree(Context& ctx, std::string_view dir);

// 0 copied, 2 source cannot be opened, 3 destination cannot be created,
// 4 fewer bytes written than read.
inline constexpr uint8_t kCopyOk = 0, kCopyNoSource = 2, kCopyNoDest = 3, kCopyShort = 4;
uint8_t CopyFile(Context& ctx, std::string_view source, std::string_view dest);

struct FileSize {
  uint32_t size;
  std::string text;  // the size through FormatThousands
};
FileSize FileSizeOf(const Context& ctx, std::string_view name);

// The name under which a program can be started, or empty.
std::string FindOnPath(const Context& ctx, std::string_view name);

// "`$<PATH\> `6doesn't exist, create it [`%Y/n`6]: " and MakeDirChain on yes.
void AskCreateDir(Context& ctx, std::string_view path);

}  // namespace zep
