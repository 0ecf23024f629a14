#include "own_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cfg_test_util.h"
#include "host/console.h"

namespace zep::cfg {
namespace {


using OwnEntries = PlayerEntryDir;

TEST_F(OwnEntries, VaultIsDeletedOnlyAfterYes) {
  Write("data/vault.dat", std::string(1234, 'v'));
  // D asks for the deletion and N declines it.
  con.Type("DN");
  EXPECT_FALSE(Run(VaultAccounts));
  EXPECT_TRUE(Exists("data/vault.dat"));
  EXPECT_NE(con.AllText().find("Size: 1,234 bytes"), std::string::npos);
  con.Type("Dy\x1b");
  EXPECT_TRUE(Run(VaultAccounts));
  EXPECT_FALSE(Exists("data/vault.dat"));
}

TEST_F(OwnEntries, WholeFilesAreBackedUpIntoTheBackupDirectory) {
  Write("data/privmail.dat", "private letters");
  con.Type("B ");  // no bapath.dat: said so
  EXPECT_FALSE(Run(DeleteOldPrivateMail));
  EXPECT_NE(con.AllText().find("No backup directory: bapath.dat is missing."), std::string::npos);
  Mkdir("backup");
  Write("bapath.dat", P("backup") + "/\r\n");
  con.Type("B \x1b");
  EXPECT_TRUE(Run(DeleteOldPrivateMail));
  EXPECT_EQ(Read("backup/privmail.dat"), "private letters");
  EXPECT_TRUE(Exists("data/privmail.dat"));
}

TEST_F(OwnEntries, FileManagerListsSizesAndRecordCountsAndBacksUpAndRestores) {
  Users(2);
  // 1,133 bytes: three records of 376 and five bytes over, which the count must leave out.
  Write("site.dat", std::string(376 * 3 + 5, 's'));
  Mkdir("backup");
  Write("bapath.dat", P("backup") + "/\r\n");
  EXPECT_FALSE(Run(FileManager));
  // Two player records of 3,374 bytes make 6,748.
  EXPECT_EQ(con.RowText(3), " users.dat     data          6,748           2");
  EXPECT_EQ(con.RowText(4), " ghetto.dat    data              -");
  EXPECT_EQ(con.RowText(12), " site.dat      game          1,133           3");
  con.Type("B ");
  EXPECT_FALSE(Run(FileManager));
  EXPECT_TRUE(Read("backup/users.dat") == Read("data/users.dat"));
  EXPECT_EQ(Read("backup/site.dat"), Read("site.dat"));
  EXPECT_NE(con.AllText().find("[2] file(s) copied to " + P("backup") + "/."), std::string::npos);
  // Makes the file differ from its copy, so that a restore shows.
  Write("site.dat", "changed");
  con.Type("RN");  // asked first
  EXPECT_FALSE(Run(FileManager));
  EXPECT_EQ(Read("site.dat"), "changed");
  con.Type("Ry \x1b");
  EXPECT_TRUE(Run(FileManager));
  EXPECT_EQ(Read("site.dat"), Read("backup/site.dat"));
}

// The sysop's password is kept in clear: no copy of it may be readable by
// others, and every other copy keeps the mode of its original.
TEST_F(OwnEntries, BackupsKeepTheModeOfTheirOriginalAndThePasswordOwnerOnly) {
  const auto mode = [this](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(P(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  };
  Mkdir("backup");
  Write("bapath.dat", P("backup") + "/\r\n");
  Write("pass.dat", "SECRET");
  ASSERT_EQ(chmod(P("pass.dat").c_str(), 0600), 0);
  Write("data/vault.dat", "accounts");
  ASSERT_EQ(chmod(P("data/vault.dat").c_str(), 0640), 0);
  Write("site.dat", std::string(376, 's'));
  ASSERT_EQ(chmod(P("site.dat").c_str(), 0644), 0);
  Write("backup/vault.dat", "an older backup");
  ASSERT_EQ(chmod(P("backup/vault.dat").c_str(), 0666), 0);
  con.Type("B ");
  EXPECT_FALSE(Run(FileManager));
  EXPECT_EQ(Read("backup/pass.dat"), "SECRET");
  EXPECT_EQ(mode("backup/pass.dat"), 0600u);
  EXPECT_EQ(mode("backup/vault.dat"), 0640u);
  EXPECT_EQ(mode("backup/site.dat"), 0644u);
  // The whole-file screens' backups as well.
  Write("data/privmail.dat", "private letters");
  ASSERT_EQ(chmod(P("data/privmail.dat").c_str(), 0600), 0);
  con.Type("B \x1b");
  EXPECT_TRUE(Run(DeleteOldPrivateMail));
  EXPECT_EQ(mode("backup/privmail.dat"), 0600u);

  // A password backed up readable by everyone (by an older version) comes
  // back owner-only.
  ASSERT_EQ(chmod(P("backup/pass.dat").c_str(), 0644), 0);
  Write("pass.dat", "CHANGED");
  ASSERT_EQ(chmod(P("pass.dat").c_str(), 0644), 0);
  con.Type("Ry \x1b");
  EXPECT_TRUE(Run(FileManager));
  EXPECT_EQ(Read("pass.dat"), "SECRET");
  EXPECT_EQ(mode("pass.dat"), 0600u);
  EXPECT_EQ(mode("data/vault.dat"), 0640u);
}

}  // namespace
}  // namespace zep::cfg
