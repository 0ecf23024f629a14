#include "run_as_owner.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zep {
namespace {

std::optional<passwd> PasswdOf(uid_t uid, std::vector<char>& buf) {
  passwd entry{};
  passwd* found = nullptr;
  buf.assign(16384, '\0');
  while (getpwuid_r(uid, &entry, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (found == nullptr) return std::nullopt;
  return entry;
}

std::vector<gid_t> GroupsOf(const char* name, gid_t gid) {
  std::vector<gid_t> groups(64);
  int n = static_cast<int>(groups.size());
  while (getgrouplist(name, gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<size_t>(n) > groups.size() ? static_cast<size_t>(n) : groups.size() * 2);
    n = static_cast<int>(groups.size());
  }
  groups.resize(static_cast<size_t>(n));
  return groups;
}

std::string Who(const OwnerIdentity& who) {
  std::string ids = std::to_string(who.uid) + ":" + std::to_string(who.gid);
  return who.name.empty() ? "user " + ids : "\"" + who.name + "\" (" + ids + ")";
}

std::string Failed(const OwnerIdentity& who, const std::string& what, int error) {
  return "Cannot work as " + Who(who) + ", the owner of this game directory: " + what + ": " +
         std::strerror(error) + " (error " + std::to_string(error) + ")";
}

std::vector<gid_t> Sorted(std::vector<gid_t> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

// Gives up every capability still held: the uid change clears the
// permitted and effective ones, not the inheritable ones, which a program
// with file capabilities started later could take up. Lowering them needs
// no privilege.
void DropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  syscall(SYS_capset, &header, data);
}

// Whether the process holds no capability at all (permitted, effective or
// inheritable): a uid change from root clears them unless the process had
// asked to keep them.
bool NoCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return std::all_of(std::begin(data), std::end(data),
                     [](const auto& d) { return d.effective == 0 && d.permitted == 0 && d.inheritable == 0; });
}

// What holds after the change, or the first thing that does not.
const char* Unheld(const OwnerIdentity& who) {
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  if (getresuid(&ru, &eu, &su) != 0 || ru != who.uid || eu != who.uid || su != who.uid) return "the user ids";
  if (getresgid(&rg, &eg, &sg) != 0 || rg != who.gid || eg != who.gid || sg != who.gid) return "the group ids";
  const int n = getgroups(0, nullptr);
  std::vector<gid_t> now(n > 0 ? static_cast<size_t>(n) : 0);
  if (n < 0 || getgroups(n, now.data()) != n || Sorted(now) != Sorted(who.groups)) return "the groups";
  if (!NoCapabilities()) return "the capabilities";
  if (who.uid != 0 && setresuid(0, 0, 0) == 0) return "root's user id can be had back";
  return nullptr;
}

}  // namespace

OwnerChoice ChooseOwnerIdentity(uid_t euid, uid_t dir_uid, gid_t dir_gid) {
  OwnerChoice choice;
  if (euid != 0 || dir_uid == 0) return choice;
  OwnerIdentity who;
  who.uid = dir_uid;
  std::vector<char> buf;
  if (std::optional<passwd> entry = PasswdOf(dir_uid, buf)) {
    who.name = entry->pw_name;
    who.gid = entry->pw_gid;
    who.groups = GroupsOf(entry->pw_name, entry->pw_gid);
  } else if (dir_gid != 0) {
    who.gid = dir_gid;
  } else {
    who.gid = dir_gid;
    choice.code = EPERM;
    choice.report = Failed(who, "it has no passwd entry and the directory's group is root's", EPERM);
    return choice;
  }
  choice.identity = std::move(who);
  return choice;
}

int TakeOnIdentity(const OwnerIdentity& who, std::string* report) {
  // The groups first and the uid last: each step needs the privilege the
  // next one gives up.
  if (setgroups(who.groups.size(), who.groups.data()) != 0) {
    const int error = errno;
    *report = Failed(who, "setgroups", error);
    return error;
  }
  if (setresgid(who.gid, who.gid, who.gid) != 0) {
    const int error = errno;
    *report = Failed(who, "setresgid", error);
    return error;
  }
  if (setresuid(who.uid, who.uid, who.uid) != 0) {
    const int error = errno;
    *report = Failed(who, "setresuid", error);
    return error;
  }
  DropCapabilities();
  if (const char* what = Unheld(who)) {
    *report = Failed(who, std::string("the change did not hold (") + what + ")", EPERM);
    return EPERM;
  }
  return 0;
}

int ActAsDirectoryOwner(std::string* report) {
  if (geteuid() != 0) return 0;
  // The directory the run is in, whatever path led there.
  struct stat here {};
  if (stat(".", &here) != 0) {
    const int error = errno;
    *report = std::string("Cannot find the owner of the current directory: ") + std::strerror(error) +
              " (error " + std::to_string(error) + ")";
    return error;
  }
  OwnerChoice choice = ChooseOwnerIdentity(geteuid(), here.st_uid, here.st_gid);
  if (choice.code != 0) {
    *report = choice.report;
    return choice.code;
  }
  if (!choice.identity) return 0;
  return TakeOnIdentity(*choice.identity, report);
}

}  // namespace zep
