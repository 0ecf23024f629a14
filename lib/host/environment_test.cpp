#include "host/environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zep {
namespace {

// Names compare as DOS compares them: ASCII letters in any case, nothing
// else folded, the whole name up to the '='.
TEST(Environment, NamesMatchInAnyAsciiCaseOnly) {
  Environment env({"ComSpec=/bin/sh", "PATH=/usr/bin", "PATHEXT=.x", "\xC4X=upper half", "EMPTY="});
  EXPECT_EQ(env.Get("COMSPEC"), "/bin/sh");
  EXPECT_EQ(env.Get("comspec"), "/bin/sh");
  EXPECT_EQ(env.Get("Path"), "/usr/bin");
  EXPECT_EQ(env.Get("EMPTY"), "");
  EXPECT_EQ(env.Get("PAT"), std::nullopt);
  EXPECT_EQ(env.Get("PATHE"), std::nullopt);
  EXPECT_EQ(env.Get("\xC4x"), "upper half");
  EXPECT_EQ(env.Get("\xE4X"), std::nullopt);  // a code page letter's other case is another name

  env.Set("path", "/bin");
  env.Unset("pathext");
  EXPECT_EQ(env.Entries(), (std::vector<std::string>{"ComSpec=/bin/sh", "path=/bin", "\xC4X=upper half", "EMPTY="}));
}

}  // namespace
}  // namespace zep
