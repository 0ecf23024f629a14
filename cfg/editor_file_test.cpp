// A record file that another run replaces while an editor has it open (zepcfg
// leaves the run lock while it waits for a key): the editor reads and
// writes the file that is there now.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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

// Between two keys that take no run lock only the open file is looked at:
// one moved over it leaves it without a link, one moved aside (kept as the
// old copy) and one written in place show a new change time.
TEST_F(EditorFileTest, TheOpenFileShowsEveryWayItWasReplacedOrChanged) {
  const struct {
    const char* what;
    std::function<void()> other_run;
    const char* read;
  } cases[] = {
      {"moved over", [this] { ReplaceWith("sites.dat", "CCDD"); }, "CC"},
      {"moved aside",
       [this] {
         ASSERT_EQ(std::rename(P("sites.dat").c_str(), P("sites.old").c_str()), 0);
         Write("sites.dat", "EEFF");
       },
       "EE"},
      {"written in place", [this] { Write("sites.dat", "GGHH"); }, "GG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("sites.dat", "AABB");
    EditorFile f = EditorFile::Open(ctx, "sites.dat", 2);
    std::array<uint8_t, 2> rec{};
    f.Read(0, rec);
    ASSERT_EQ(Text(rec), "AA");
    c.other_run();
    f.Read(0, rec);
    EXPECT_EQ(Text(rec), c.read);
    const std::array<uint8_t, 2> zz{'Z', 'Z'};
    f.Write(1, zz);
    EXPECT_EQ(Read("sites.dat"), std::string(c.read) + "ZZ");
    f.Close();
  }
}

}  // namespace
}  // namespace zep::cfg
