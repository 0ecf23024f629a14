#include "link_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"

namespace zep {

std::string ForeignLinkReason(uid_t owner, LinkUse use) {
  return "a symbolic link of another user (" + std::to_string(owner) + ") to a file that user may not " +
         (use == LinkUse::kWrite ? "write" : "read") + " itself";
}

namespace {

// Links of these owners lead anywhere: the running user's own, and root's
// (root could have written the file itself).
bool TrustedLinkOwner(uid_t uid) { return uid == geteuid() || uid == 0; }

// Notes a link of owner uid on the way; false (rule refused) when links of
// two other users lie on it: neither could have made the whole way.
bool NoteLink(LinkRule& rule, uid_t uid, LinkUse use) {
  if (TrustedLinkOwner(uid)) return true;
  if (rule.foreign && uid != rule.owner) {
    rule.refused = true;
    rule.reason = ForeignLinkReason(rule.owner, use);
    return false;
  }
  rule.foreign = true;
  rule.owner = uid;
  return true;
}

// Whether the user owns what lies at path (a directory or a file), or, for
// a read, everyone may reach it (read a file, search a directory).
bool Reachable(const struct stat& st, uid_t owner, LinkUse use) {
  if (st.st_uid == owner) return true;
  if (use == LinkUse::kWrite) return false;
  return (st.st_mode & (S_ISDIR(st.st_mode) ? S_IXOTH : S_IROTH)) != 0;
}

}  // namespace

LinkRule CheckDirectoryLinks(const std::string& dir, LinkUse use) {
  LinkRule rule;
  // Every directory on the way, the last one included.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    struct stat st;
    if (Fs().Stat(prefix, &st, false) != 0) return rule;  // missing: the open finds out
    if (S_ISLNK(st.st_mode) && !NoteLink(rule, st.st_uid, use)) return rule;
    if (slash == std::string::npos) break;
  }
  return rule;
}

LinkRule CheckWorkDirectory(const std::string& dir) {
  LinkRule rule = CheckDirectoryLinks(dir, LinkUse::kWrite);
  struct stat st;
  if (rule.foreign && !rule.refused && (Fs().Stat(dir, &st, true) != 0 || st.st_uid != rule.owner)) {
    rule.refused = true;
    rule.reason = ForeignLinkReason(rule.owner, LinkUse::kWrite);
  }
  return rule;
}

LinkRule CheckLinks(const std::string& path, LinkUse use) {
  // A directory link of another user on the way makes the whole way that
  // user's: what lies at its end is held to the rule like a link's end.
  LinkRule rule = CheckDirectoryLinks(DirOf(path), use);
  if (rule.refused) return rule;
  std::string at = path;
  struct stat st;
  bool linked = false;
  for (int hop = 0;; ++hop) {
    if (Fs().Stat(at, &st, false) != 0) {
      if (!rule.foreign) return rule;
      if (linked) {
        // Leads nowhere: another user's link could have its end made
        // meanwhile.
        rule.refused = true;
        rule.reason = "a symbolic link of another user (" + std::to_string(rule.owner) + ") that leads nowhere";
        return rule;
      }
      // A new file, under another user's directory link: that user's
      // directory or none.
      struct stat dir;
      if (Fs().Stat(DirOf(at), &dir, true) == 0 && !Reachable(dir, rule.owner, use)) {
        rule.refused = true;
        rule.reason = ForeignLinkReason(rule.owner, use);
      }
      return rule;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hop == 40) return rule;  // the open gives ELOOP
    linked = true;
    if (!NoteLink(rule, st.st_uid, use)) return rule;
    std::string to;
    if (Fs().ReadLink(at, &to) != 0) return rule;
    at = (!to.empty() && to[0] == '/') ? to : DirOf(at) + "/" + to;
  }
  if (!rule.foreign) return rule;
  // The end of the links: what lies there, and the directory that holds it
  // (a replacement writes into that directory).
  struct stat dir;
  if (!Reachable(st, rule.owner, use) || Fs().Stat(DirOf(at), &dir, true) != 0 || !Reachable(dir, rule.owner, use)) {
    rule.refused = true;
    rule.reason = ForeignLinkReason(rule.owner, use);
  }
  return rule;
}

}  // namespace zep
