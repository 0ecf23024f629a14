#include "helper_dirs.h"

#include <gtest/gtest.h>

#include "test_dir.h"

namespace zep {
namespace {

using Dirs = std::vector<std::string>;

class HelperDirs : public TestDir {};

// The package keeps the helpers in PREFIX/lib/zep-tools and the data files in
// PREFIX/share/zep, beside PREFIX/bin; a program without a known directory
// looks nowhere of its own.
TEST_F(HelperDirs, BesideTheProgramThenThePackagesPlaceUnderTheSamePrefix) {
  struct Case {
    std::string program_dir;
    Dirs helpers, data;
  };
  for (const Case& c : std::vector<Case>{
           {"/usr/bin", {"/usr/bin", "/usr/lib/zep-tools"}, {"/usr/bin", "/usr/share/zep"}},
           {"/tmp/zep/bin", {"/tmp/zep/bin", "/tmp/zep/lib/zep-tools"}, {"/tmp/zep/bin", "/tmp/zep/share/zep"}},
           {"", {}, {}},
       }) {
    ctx.program_dir = c.program_dir;
    EXPECT_EQ(HelperDirectories(ctx), c.helpers) << c.program_dir;
    EXPECT_EQ(DataDirectories(ctx), c.data) << c.program_dir;
  }
}

}  // namespace
}  // namespace zep
