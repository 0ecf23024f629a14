#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/keyboard.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using OnnowfixTest = GameDir;

// What the repair must make of a record, written out field by field.
std::string Repaired(std::string r) {
  auto put = [&](size_t off, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) r[off++] = static_cast<char>(b);
  };
  put(2619, {0});
  put(2815, {0, 0});
  // Low byte first this is 0xFFF5, which is -11 as a signed 16-bit number.
  put(3118, {0xF5, 0xFF});
  put(3358, {0, 0});
  put(3110, {0, 0, 0, 0});
  put(1325, {0});
  put(2852, {0, 0, 0, 0, 0, 0});
  uint32_t c = 0;
  // The four bytes at 2831 form a little-endian counter: it is put together from the highest byte
  // down, raised by one and stored lowest byte first. FF 00 00 00 becomes 00 01 00 00, and a full
  // counter wraps to 0.
  for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<uint8_t>(r[2831 + i]);
  ++c;
  for (int i = 0; i < 4; ++i) r[2831 + i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return r;
}

TEST_F(OnnowfixTest, RepairsEveryRecordOnLine) {
  // b's on-line byte of 200 shows that values other than 1 count as on line too, and its number
  // -12 must appear with the minus sign in the file names.
  std::string a = Record(1, 1, 7, 1), b = Record(2, 0, -12, 200), c = Record(3, 1, 8, 0);
  Write("data/users.dat", a + b + c);
  for (const char* f : {"data/newp.7", "data/newf.7", "data/NEWP.-12", "data/newf.-12", "data/newp.8"})
    Write(f, "x");

  EXPECT_EQ(RunTool(ctx, Onnowfix), 0);

  // b is on line but no live account: repaired and counted, no progress mark.
  EXPECT_EQ(Read("data/users.dat"), Repaired(a) + Repaired(b) + c);
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "newp.8"}));
  EXPECT_EQ(con.RowText(1), "Opening up Users.Dat...");
  EXPECT_EQ(con.RowText(3), "Checking On Now Status...");
  // One dot for each live account, a and c, although c is not on line and is not counted as fixed.
  EXPECT_EQ(con.RowText(5), "..");
  EXPECT_EQ(con.RowText(6), "[2] account(s) fixed, users database updated.");
  EXPECT_EQ(AttrBackground(con.Attr()), 0);
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(500) + PauseTicks(1200)));
}

TEST_F(OnnowfixTest, NothingOnLineRewritesTheSameFile) {
  // The 50 trailing bytes are less than one record and are not carried into the new file, which
  // ends at 2 * 3374 = 6,748 bytes.
  std::string old = Record(1, 1) + Record(2, 1) + std::string(50, 'z');
  Write("data/users.dat", old);
  EXPECT_EQ(RunTool(ctx, Onnowfix), 0);
  EXPECT_EQ(Read("data/users.dat"), old.substr(0, 2 * PlayerRecord::kSize));
  EXPECT_EQ(con.RowText(6), "[0] account(s) fixed, users database updated.");
}

TEST_F(OnnowfixTest, MissingFile) {
  EXPECT_EQ(RunTool(ctx, Onnowfix), 0);
  EXPECT_EQ(con.RowText(3), "Data file Corrupt or misssing");
  EXPECT_EQ(Names("data"), std::set<std::string>{});
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(1500)));
}

TEST_F(OnnowfixTest, RunsThePackToolFirstWhenItFindsIt) {
  // A stand-in pack tool: keeps the first record only.
  const std::string pack =
      "#!/bin/sh\nhead -c 3374 data/users.dat > data/t && mv data/t data/users.dat\n";
  struct Case {
    const char* where;  // relative to the game directory; "" for none
    bool beside;        // in the program's own directory rather than the current one
    size_t records_left;
  } cases[] = {
      {"dremmick.exe", false, 1},
      {"Dremmick", false, 1},
      {"tools/dremmick", true, 1},
      {"", false, 2},
  };
  for (const auto& k : cases) {
    for (const char* f : {"dremmick.exe", "Dremmick", "tools/dremmick"}) std::remove(P(f).c_str());
    Mkdir("tools");
    ctx.program_dir = P("tools");
    if (*k.where) {
      Write(k.where, pack);
      chmod(P(k.where).c_str(), 0755);
    }
    // Both records are live and on line, so the count of fixed accounts equals the records left. A
    // report of [1] shows that the pack ran before the repair, [2] that no pack ran.
    Write("data/users.dat", Record(1, 1, 1, 1) + Record(2, 1, 2, 1));
    EXPECT_EQ(RunTool(ctx, Onnowfix), 0) << k.where;
    EXPECT_EQ(Read("data/users.dat").size(), k.records_left * PlayerRecord::kSize) << k.where;
    EXPECT_EQ(con.RowText(6), "[" + std::to_string(k.records_left) + "] account(s) fixed, users database updated.")
        << k.where;
  }
}

TEST_F(OnnowfixTest, WorkFileThatCannotBeCreatedEndsWithTheErrorReport) {
  std::string old = Record(1, 1, 1, 1);
  Write("data/users.dat", old);
  // A directory under the work file's name cannot be opened for writing, hence EISDIR as the
  // result.
  Mkdir("data/users.$$$");
  EXPECT_EQ(RunTool(ctx, Onnowfix), EISDIR);
  EXPECT_EQ(con.Reports().size(), 1u);
  EXPECT_EQ(Read("data/users.dat"), old);
}

TEST_F(OnnowfixTest, AFifoInPlaceOfUsersDatIsNoDataFileAndNothingWaits) {
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so a tool
  // that opened it that way would hang the test.
  ASSERT_EQ(mkfifo(P("data/users.dat").c_str(), 0600), 0);
  EXPECT_EQ(RunTool(ctx, Onnowfix), 0);
  EXPECT_EQ(con.RowText(3), "Data file Corrupt or misssing");
  EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
}

TEST_F(OnnowfixTest, TheDataDirectoryIsReadOnceWhateverTheNumberOfPlayerFiles) {
  // 300 players on line, each with both files in capitals as a DOS copy
  // leaves them: every one is found and deleted without a directory scan.
  std::string users;
  for (int i = 0; i < 300; ++i) {
    // The first argument wraps at 256, so record 256 gets 0 again; the 16-bit number stays
    // distinct, and the file names follow it.
    users += Record(static_cast<uint8_t>(i), 1, static_cast<int16_t>(i), 1);
    Write("data/NEWP." + std::to_string(i), "p");
    Write("data/NEWF." + std::to_string(i), "f");
  }
  Write("data/users.dat", users);
  // Counts the file system calls made while the scoped replacement below is in force.
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  EXPECT_EQ(RunTool(ctx, Onnowfix), 0);
  EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
  EXPECT_NE(con.AllText().find("[300] account(s) fixed"), std::string::npos);
  EXPECT_LE(fs.Count(FileSystem::Call::kList), 2);
  // The limit is 2,450 calls for 600 files. Looking at each of some 600 entries for every file
  // would take about 360,000.
  EXPECT_LE(fs.Count(FileSystem::Call::kStat), 300 * 2 * 4 + 50);  // a few per file, none per entry
}

}  // namespace
}  // namespace zep
