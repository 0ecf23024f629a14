/*
 * Stops a run whose settings cannot work. CheckRunSettings turns the mode into the config lines
 * that matter and passes their values to an address, mailer directory or control-byte test. The
 * first failing line wins: Where and QuotedValue build its message and FailSetting throws it as
 * ProgramExit, so later lines are not looked at.
 */
#include "run_checks.h"

#include <cstdio>

#include "host/exit.h"
#include "ibbs_config.h"
#include "net_address.h"
#include "net_message.h"

namespace zep {
namespace {

// "Your Net Address": the name the comment block gives line n.
std::string LineName(int line) {
  std::string_view comment = kIbbsCfgComments[line];
  // The name follows a colon and two spaces, hence the skip of 3; a comment without that separator
  // is used whole.
  const size_t colon = comment.find(":  ");
  return std::string(colon == std::string_view::npos ? comment : comment.substr(colon + 3));
}

std::string Where(int line) {
  return std::string(kIbbsCfg) + " line " + std::to_string(line) + " (" + LineName(line) + ")";
}

}  // namespace

std::string QuotedValue(std::string_view value) {
  constexpr size_t kShown = 100;
  std::string out = "\"";
  for (char c : value.substr(0, kShown)) {
    // Through unsigned char, because a negative char would widen to int and print as FFFFFFE9
    // instead of E9.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  // The dots stand outside the closing quote, apart from the value; one of exactly 100 bytes gets
  // none.
  return out + (value.size() > kShown ? "\"..." : "\"");
}

void FailSetting(int code, const std::string& text) { throw ProgramExit{code, "zepibbs: " + text}; }

void RequireAddress(std::string_view value, int line) {
  if (ParseNetAddress(value)) return;
  FailSetting(kExitBadSetting, Where(line) + ": " + QuotedValue(value) +
                                   " is not a net address (zone:net/node or zone:net/node.point, "
                                   "numbers 0 to 32767); nothing done");
}

bool RequireMailerDir(const Context& ctx, std::string_view value, int line) {
  // None is settled first, so it is not looked up as a directory name; CheckRunSettings ignores
  // the false and goes on.
  if (IsNoPath(value)) return false;
  const MailerDirFault fault = CheckMailerDir(ctx, value);
  if (fault == MailerDirFault::kNone) return true;
  // Only a missing directory and a non-directory have codes of their own; the other faults share
  // 22.
  const int code = fault == MailerDirFault::kMissing        ? kExitNoSuchDir
                   : fault == MailerDirFault::kNotDirectory ? kExitNotADir
                                                            : kExitBadSetting;
  std::string text = Where(line) + ": " + QuotedValue(value) + " " + std::string(MailerDirFaultText(fault));
  if (fault == MailerDirFault::kRelative || fault == MailerDirFault::kEmpty) {
    text += " (the mailer's directory by its full path, or None without a mailer)";
  }
  FailSetting(code, text + "; nothing done");
}

void CheckRunSettings(const Context& ctx, const IbbsConfig& cfg, std::string_view mode) {
  const bool in = mode == "IN" || mode == "FULL";
  const bool out = mode == "OUT" || mode == "FULL";
  if (in || out || mode == "HUB") RequireAddress(cfg.OwnAddress, 1);
  if (in || out) RequireAddress(cfg.ToAddress, 2);
  if (in || out || mode == "HUB" || mode == "READ") RequireMailerDir(ctx, cfg.NetmailPath, 4);
  if (in) RequireMailerDir(ctx, cfg.IncomingPath, 5);
  // The work directories: a garbled line was not made into a directory.
  const struct {
    const std::string& value;
    int line;
    bool used;
  } work[] = {{cfg.InfilesDir, 6, in || mode == "LIN"},
              {cfg.OutfilesDir, 7, out || mode == "HUB"},
              {cfg.OutzipDir, 8, out || mode == "HUB"},
              {cfg.InzipDir, 9, in || mode == "LIN"}};
  for (const auto& w : work) {
    if (w.used && HasControlByte(w.value)) {
      FailSetting(kExitBadSetting, Where(w.line) + ": " + QuotedValue(w.value) +
                                       " holds control characters (a garbled file?); nothing done");
    }
  }
}

}  // namespace zep
