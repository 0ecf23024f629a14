#include "game_files.h"

#include "console/text.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/helper_dirs.h"
#include "zep_ctl.h"

namespace zep::cfg {
namespace {

// The work file of a rewrite: the name with "$$$" as its extension.
std::string WorkName(std::string_view name) {
  // Without a dot, rfind gives npos and substr keeps the whole name: "dpath.dat" becomes
  // "dpath.$$$", and "dpath" does too.
  size_t dot = name.rfind('.');
  return std::string(name.substr(0, dot)) + ".$$$";
}

// The line that lets an unpack script find pkunzip where the package keeps
// it (a directory not on PATH), after anything of that name on PATH; empty
// where pkunzip lies beside zepcfg or the package's directory has none.
std::string HelperPathLine(const Context& ctx) {
  const std::vector<std::string> dirs = HelperDirectories(ctx);
  for (size_t i = 1; i < dirs.size(); ++i) {
    if (!FindOnPath(ctx, dirs[i] + "/pkunzip").empty()) return "PATH=\"$PATH\":" + ShellQuote(dirs[i]) + "\n";
  }
  return {};
}

}  // namespace

void WritePathFile(Context& ctx, std::string_view name, std::string_view line) {
  ReplaceFileContents(ctx, name, WorkName(name), std::string(line) + "\r\n");
}

std::string ShellQuote(std::string_view word) {
  // An empty word counts as not plain, so it comes out as '' and still holds its place as an
  // argument.
  bool plain = !word.empty();
  for (char c : word) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == ',';
    if (!ok) plain = false;
  }
  if (plain && word[0] != '-') return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new quote opened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

void WriteUnpackScript(Context& ctx, std::string_view name, std::string_view archive,
                       std::string_view directory) {
  // LF line ends: the shell reads a CR as part of the last word. An archive
  // that pkunzip could not unpack is kept for another try, and the script
  // ends with pkunzip's exit code.
  const std::string kept = std::string(archive) + " could not be unpacked; it is kept.";
  std::string text = HelperPathLine(ctx) + "pkunzip " + ShellQuote(archive) + " " + ShellQuote(directory) +
                     " || { s=$?; echo " + ShellQuote(kept) + " >&2; exit $s; }\n";
  text += "rm -f -- " + ShellQuote(archive) + "\n";
  ReplaceFileContents(ctx, name, WorkName(name), text);
}

std::optional<std::string> ReadPathFile(const Context& ctx, std::string_view name) {
  auto text = ReadSmallFile(ctx, name, 4096);
  if (!text) return std::nullopt;
  std::vector<std::string> lines = SplitLines(*text);
  // An empty file gives an empty string, which callers can tell from the nullopt of a failed read.
  return lines.empty() ? std::string() : ShortText(lines[0]);
}

}  // namespace zep::cfg
