/*
 * Builds the upgrade script as text, one command per line, and stores it as zepup.bat; a separate
 * function gives the command line that runs it. Paths go through ShellQuote, so blanks and shell
 * characters in them stay literal.
 */
#include "zepup.h"

#include "files/dos_file.h"
#include "host/context.h"
#include "inbound.h"

namespace zep {
namespace {

// A DOS pattern's extension for the shell, in any letter case: "[dD][oO][cC]".
std::string AnyCase(const std::string& ext) {
  std::string out;
  for (char c : ext) {
    // Bit 0x20 is the case bit of ASCII letters, so 'd' gives "[dD]"; this holds for letters only.
    const char lo = static_cast<char>(c | 0x20), up = static_cast<char>(c & ~0x20);
    out += std::string("[") + lo + up + "]";
  }
  return out;
}

std::string MoveLine(const std::string& dir, const std::string& ext) {
  // The pattern stays outside the quotes so that the shell expands it. Without a match the shell
  // keeps the pattern as text, which the -f test then drops.
  const std::string docs = ShellQuote(dir + "/docs");
  return "for f in " + ShellQuote(dir) + "/*." + AnyCase(ext) +
         "; do if [ -f \"$f\" ]; then mkdir -p " + docs + " && mv -f -- \"$f\" " + docs +
         "/; fi; done";
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void WriteUpgradeScript(Context& ctx, const std::string& import_dir, const std::string& ansi_dir,
                        const std::string& data_dir) {
  std::string pkunzip = ArchiverName(ctx, "PKUNZIP.EXE");
  if (pkunzip.empty()) pkunzip = "pkunzip";
  const std::string q = ShellQuote(pkunzip);
  std::string script = "#!/bin/sh\n";
  // The file name is appended directly, so import_dir must end in a slash.
  script += q + " -o " + ShellQuote(import_dir + "zepansi.frn") + " " + ShellQuote(ansi_dir) + "\n";
  script += q + " -o " + ShellQuote(import_dir + "data.frn") + " " + ShellQuote(data_dir) + "\n";
  script += MoveLine(ctx.cwd, "doc") + "\n";
  script += MoveLine(ctx.cwd, "txt") + "\n";
  ReplaceFileContents(ctx, "zepup.bat", "zepup.$$$", script);
}

std::string UpgradeScriptCommand(const Context& ctx) {
  return "/bin/sh " + ShellQuote(ctx.cwd + "/zepup.bat");
}

}  // namespace zep
