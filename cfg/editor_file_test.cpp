// A record file that another run replaces while an editor has it open (zepcfg
// leaves the run lock while it waits for a key): the editor reads and
// writes the file that is there now.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor_file.h"
#include "files/test_dir.h"

namespace zep::cfg {
namespace {

class EditorFileTest : public TestDir {
 protected:
  // What another run does: a whole new file moved over the name.
  void ReplaceWith(const std::string& rel, const std::string& data) {
    Write(rel + ".new", data);
    ASSERT_EQ(std::rename(P(rel + ".new").c_str(), P(rel).c_str()), 0);
  }
  static std::string Text(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(EditorFileTest, AFileReplacedWhileOpenIsReadAndWrittenAsItIsNow) {
  Write("sites.dat", "AABB");
  EditorFile f = EditorFile::Open(ctx, "sites.dat", 2);
  std::array<uint8_t, 2> rec{};
  f.Read(1, rec);
  EXPECT_EQ(Text(rec), "BB");

  ReplaceWith("sites.dat", "CCDDEE");
  EXPECT_EQ(f.Count(), 3u);
  f.Read(0, rec);
  EXPECT_EQ(Text(rec), "CC");
  const std::array<uint8_t, 2> zz{'Z', 'Z'};
  f.Write(1, zz);
  EXPECT_EQ(Read("sites.dat"), "CCZZEE");

  ReplaceWith("sites.dat", "GG");
  EXPECT_EQ(f.Append(zz), 1u);
  EXPECT_EQ(Read("sites.dat"), "GGZZ");
  const auto found = f.Find([](uint32_t, std::span<const uint8_t> r) { return r[0] == 'Z'; });
  EXPECT_EQ(found, 1u);
  f.Close();
}

}  // namespace
}  // namespace zep::cfg
