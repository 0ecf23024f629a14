// The settings a run mode works with, checked before it touches anything:
// a bad one ends the run with a one-line error naming the file, its line and
// the value, and an exit code other than 0.
#pragma once

#include <string>
#include <string_view>

namespace zep {

struct Context;
struct IbbsConfig;

// Exit codes of a refused setting: the system's numbers for the fault.
inline constexpr int kExitBadSetting = 22;   // EINVAL: not an address, not absolute, empty
inline constexpr int kExitNoSuchDir = 2;     // ENOENT: the directory is not there
inline constexpr int kExitNotADir = 20;      // ENOTDIR: something else is there

// A value as an error line quotes it: in double quotes, every byte that is
// not a printable ASCII character written as \xNN, cut after 100 bytes.
std::string QuotedValue(std::string_view value);

// Ends the run: "zepibbs: " and the text, with that exit code.
[[noreturn]] void FailSetting(int code, const std::string& text);

// OwnAddress (line 1) or ToAddress (line 2) must be a net address.
void RequireAddress(std::string_view value, int line);

// NetmailPath (line 4) or IncomingPath (line 5): "None" (no mailer; false)
// or an existing directory named by its absolute path (true). Nothing is
// created.
bool RequireMailerDir(const Context& ctx, std::string_view value, int line);

// The checks of one run mode (upper-cased): IN and FULL need both
// addresses and both mailer directories, OUT the addresses and the netmail
// directory, HUB its own address and the netmail directory (ROUTE.CFG is
// checked when it is read), READ the netmail directory; LIN none of these.
// The work directories a mode uses must not hold control characters.
void CheckRunSettings(const Context& ctx, const IbbsConfig& cfg, std::string_view mode);

}  // namespace zep
