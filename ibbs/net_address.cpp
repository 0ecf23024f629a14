/*
 * Checks the settings that the mailer exchange depends on: network addresses, and directories
 * given as full paths. The address parser eats its text from the front through two small helpers,
 * and accepts it only when nothing is left over. The directory check looks at the text first and
 * at the disk last, and gives one fault, for which there is a matching phrase.
 */
#include "net_address.h"

#include <sys/stat.h>

#include "files/dos_path.h"
#include "host/context.h"

namespace zep {
namespace {

// One number of an address: at least one digit, at most the word's range.
// Moves text past it.
std::optional<int16_t> TakeNumber(std::string_view& text) {
  size_t i = 0;
  int32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so a long run of digits is refused at the first value over the
    // limit rather than overflowing.
    if (value > kMaxAddressNumber) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  text.remove_prefix(i);
  return static_cast<int16_t>(value);
}

// Leaves text as it was when c is not next, which lets the caller try for an optional part.
bool Take(std::string_view& text, char c) {
  if (text.empty() || text[0] != c) return false;
  text.remove_prefix(1);
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// "7:100/3" gives zone 7, net 100, node 3 and leaves point at its default; "7:100/3." fails, since
// a dot must be followed by a number.
std::optional<NetAddress> ParseNetAddress(std::string_view text) {
  NetAddress a;
  auto zone = TakeNumber(text);
  if (!zone || !Take(text, ':')) return std::nullopt;
  auto net = TakeNumber(text);
  if (!net || !Take(text, '/')) return std::nullopt;
  auto node = TakeNumber(text);
  if (!node) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  if (Take(text, '.')) {
    auto point = TakeNumber(text);
    if (!point) return std::nullopt;
    a.point = *point;
  }
  // Anything left over refuses the address, even one trailing blank.
  if (!text.empty()) return std::nullopt;
  return a;
}

bool IsAbsolutePath(std::string_view value) {
  if (!value.empty() && IsSeparator(value[0])) return true;
  // "C:\x" passes but "C:x" does not, as it depends on the drive's current directory. The size
  // test comes first to guard the indexing.
  const bool drive = value.size() >= 3 && value[1] == ':' &&
                     ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  return drive && IsSeparator(value[2]);
}

MailerDirFault CheckMailerDir(const Context& ctx, std::string_view value) {
  // Tested before the path form, or an empty value would be reported as relative.
  if (value.empty()) return MailerDirFault::kEmpty;
  if (!IsAbsolutePath(value)) return MailerDirFault::kRelative;
  const std::string host = HostPath(ctx, value);
  if (host == "/") return MailerDirFault::kRoot;
  const auto found = FindEntry(host);
  struct stat st;
  // Any failure of stat counts as missing, not just an absent entry. stat follows links, so a link
  // to a directory passes.
  if (!found || stat(found->c_str(), &st) != 0) return MailerDirFault::kMissing;
  return S_ISDIR(st.st_mode) ? MailerDirFault::kNone : MailerDirFault::kNotDirectory;
}

// The phrases have no subject, so the caller puts the setting's name in front; kNone gives an
// empty view.
std::string_view MailerDirFaultText(MailerDirFault fault) {
  switch (fault) {
    case MailerDirFault::kNone: return {};
    case MailerDirFault::kEmpty: return "is empty";
    case MailerDirFault::kRelative: return "is not an absolute path";
    case MailerDirFault::kRoot: return "is the root directory";
    case MailerDirFault::kMissing: return "does not exist";
    case MailerDirFault::kNotDirectory: return "is not a directory";
  }
  return {};
}

}  // namespace zep
