#include "host/run_as_owner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "host/temp_dir.h"

namespace zep {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kNoEntry = 4242;  // a uid the machine has no passwd entry for
constexpr gid_t kNoEntryGroup = 4243;

TEST(ChooseOwnerIdentity, OnlyRootInAnotherUsersDirectoryChangesAnything) {
  ASSERT_NE(getpwuid(kNobody), nullptr) << "the machine has no user 65534";
  ASSERT_EQ(getpwuid(kNoEntry), nullptr) << "the machine has a user 4242";
  struct Case {
    const char* what;
    uid_t euid, dir_uid;
    gid_t dir_gid;
    bool changes;
    uid_t uid;
    gid_t gid;
    const char* name;
    int code;
  } const cases[] = {
      {"a user who is not root, in nobody's directory", 1000, kNobody, kNobody, false, 0, 0, "", 0},
      {"root in its own directory", 0, 0, 0, false, 0, 0, "", 0},
      {"root in nobody's directory of group 0", 0, kNobody, 0, true, kNobody, kNobody, "nobody", 0},
      {"root in the directory of a uid without an entry", 0, kNoEntry, kNoEntryGroup, true, kNoEntry,
       kNoEntryGroup, "", 0},
      {"root in such a directory of root's group", 0, kNoEntry, 0, false, 0, 0, "", EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnerChoice choice = ChooseOwnerIdentity(c.euid, c.dir_uid, c.dir_gid);
    EXPECT_EQ(choice.code, c.code);
    ASSERT_EQ(choice.identity.has_value(), c.changes);
    if (c.code != 0) {
      EXPECT_EQ(choice.report,
                "Cannot work as user 4242:0, the owner of this game directory: it has no passwd entry and the "
                "directory's group is root's: Operation not permitted (error 1)");
    }
    if (!c.changes) continue;
    EXPECT_EQ(choice.identity->uid, c.uid);
    EXPECT_EQ(choice.identity->gid, c.gid);
    EXPECT_EQ(choice.identity->name, c.name);
    if (c.name[0] == '\0') {
      EXPECT_TRUE(choice.identity->groups.empty());
    } else {
      // The entry's own group is among its groups, as a login gives them.
      EXPECT_NE(std::find(choice.identity->groups.begin(), choice.identity->groups.end(), c.gid),
                choice.identity->groups.end());
    }
  }
}

// In a child process, in dir: ActAsDirectoryOwner, then what the child is
// and may do, as an exit code: 0 all held; else the first that did not.
int ChildInDirectory(const std::string& dir, const std::string& root_file, uid_t uid, gid_t gid) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::string report;
    if (chdir(dir.c_str()) != 0) _exit(10);
    // An inheritable capability, which the uid change alone would leave.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, caps) != 0) _exit(9);
    caps[0].inheritable = 1u << CAP_NET_RAW;
    if (syscall(SYS_capset, &header, caps) != 0) _exit(9);
    if (ActAsDirectoryOwner(&report) != 0) _exit(11);
    uid_t r, e, s;
    gid_t rg, eg, sg;
    if (getresuid(&r, &e, &s) != 0 || r != uid || e != uid || s != uid) _exit(12);
    if (getresgid(&rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid) _exit(13);
    if (setresuid(0, 0, 0) == 0 || seteuid(0) == 0) _exit(14);
    if (open(root_file.c_str(), O_RDONLY) >= 0) _exit(15);
    if (uid != 0) {
      if (syscall(SYS_capget, &header, caps) != 0) _exit(17);
      for (const auto& c : caps)
        if (c.effective != 0 || c.permitted != 0 || c.inheritable != 0) _exit(17);
    }
    const int fd = open("new.dat", O_CREAT | O_WRONLY, 0644);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != uid || st.st_gid != gid) _exit(16);
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ActAsDirectoryOwner, RootTakesOnTheOwnersIdentityForGood) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  TempDir root("zep-owner");
  root.Write("secret", "root only");
  ASSERT_EQ(chmod(root.File("secret").c_str(), 0600), 0);
  ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
  struct Case {
    const char* what;
    uid_t dir_uid;
    gid_t dir_gid, gid;
  } const cases[] = {
      {"nobody's directory", kNobody, 0, kNobody},
      {"the directory of a uid without an entry", kNoEntry, kNoEntryGroup, kNoEntryGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = root.File(std::to_string(c.dir_uid));
    TempDir::MkdirAt(dir);
    ASSERT_EQ(chown(dir.c_str(), c.dir_uid, c.dir_gid), 0);
    EXPECT_EQ(ChildInDirectory(dir, root.File("secret"), c.dir_uid, c.gid), 0);
  }
  // Root's own directory: root stays root, so it may set uid 0 again.
  EXPECT_EQ(ChildInDirectory(root.Path(), root.File("secret"), 0, 0), 14);
}

}  // namespace
}  // namespace zep
