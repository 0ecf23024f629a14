/*
 * Runs Plyrupg on player files written by the tests and compares the new users.dat, the backup and
 * the screen. Expected records are the legacy bytes followed by AddedBytes. The cases cover a
 * mixed file with a torn end, a missing and an empty file, and sizes on both sides of the check
 * that refuses a converted file.
 */
#include <gtest/gtest.h>

#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using PlyrupgTest = GameDir;

// The 176 bytes a converted record gets after its legacy bytes.
std::string AddedBytes() {
  std::string a(PlayerRecord::kSize - PlayerRecord::kLegacySize, '\0');
  // The offsets are those of the whole record; taking off 3198 makes them positions in the added
  // part, so 3351 becomes 153 and 3373 becomes 175, the last byte.
  for (size_t off : {3351, 3352, 3353}) a[off - 3198] = '\xFF';
  a[3373 - 3198] = 1;
  return a;
}

TEST_F(PlyrupgTest, ConvertsLiveLegacyRecords) {
  const size_t L = PlayerRecord::kLegacySize;
  // Only an active byte of exactly 1 is live: r1 with 0 and r2 with 2 are both dropped.
  std::string r0 = Record(0, 1, 1, 0, L), r1 = Record(1, 0, 2, 0, L), r2 = Record(2, 2, 3, 0, L),
              r3 = Record(3, 1, 4, 0, L);
  // 4 * 3198 + 3000 = 15,792 bytes, the old size reported below; the two records kept give 2 *
  // 3374 = 6,748.
  std::string old = r0 + r1 + r2 + r3 + std::string(3000, 'p');  // partial trailing record
  Write("data/users.dat", old);
  Write("data/lounge.dat", "chat");

  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);

  EXPECT_EQ(Read("data/users.dat"), r0 + AddedBytes() + r3 + AddedBytes());
  // The backup holds the whole old file, dropped records and torn end included.
  EXPECT_EQ(Read("data/users.old"), old);
  EXPECT_FALSE(Exists("user.dat"));
  EXPECT_FALSE(Exists("data/lounge.dat"));
  EXPECT_EQ(con.RowText(1).substr(0, 31), "Upgrading Your Users Datafile..");
  EXPECT_EQ(con.RowText(2), Pad("Opening up Users.dat", 37) + Pad("Packing and updating file... ", 35) + "100%");
  EXPECT_EQ(con.RowText(3), std::string(72, ' ') + "Done!");
  EXPECT_EQ(At38(6), "Life should be this easy ;-)");
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [15,792]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(11), "[2] profile(s) upgraded.");
}

TEST_F(PlyrupgTest, EmptyAndMissingFiles) {
  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);
  EXPECT_EQ(con.AllText(), "");
  EXPECT_EQ(Names("data"), std::set<std::string>{});

  // Unlike a missing file, an empty one goes through the full pass and gets its report.
  Write("data/users.dat", "");
  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);
  EXPECT_EQ(Read("data/users.dat"), "");
  EXPECT_EQ(At38(11), "[0] profile(s) upgraded.");
}

// 3374-byte records are the current size, 3198 the legacy one: a file of
// whole current records that is no whole number of legacy ones is refused.
TEST_F(PlyrupgTest, AFileAlreadyInTheCurrentFormatIsRefusedAndLeftAlone) {
  struct Case {
    size_t bytes;
    bool refused;
  } cases[] = {
      {3374, true},
      {3 * 3374, true},
      {3198, false},
      {3374 * 3198, false},  // a whole number of both: the legacy reading holds
      {3374 + 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    std::string users(k.bytes, '\0');
    for (size_t i = 0; i < users.size(); ++i) users[i] = static_cast<char>(i * 13 + 1);
    Write("data/users.dat", users);
    TestConsole fresh;
    // A console for each case keeps the transcript checked below to this one run.
    Context c{.con = fresh, .clock = clock, .cwd = ctx.cwd};
    EXPECT_EQ(RunTool(c, Plyrupg), 0);
    if (k.refused) {
      EXPECT_EQ(Read("data/users.dat"), users);
      EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
      EXPECT_EQ(fresh.Transcript(),
                std::vector<std::string>{"Users.dat is already upgraded (current record size): nothing was changed."});
      // The low four bits are the foreground colour; 4 comes from the `4 code that opens the
      // message.
      EXPECT_EQ(fresh.At(1, 1).attr & 0x0F, 4);
    } else {
      EXPECT_TRUE(Exists("data/users.old"));
    }
    // Without this a users.old from one case would satisfy the check for it in the next.
    std::filesystem::remove_all(P("data"));
    Mkdir("data");
  }
}

}  // namespace
}  // namespace zep
