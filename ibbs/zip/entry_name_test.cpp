/*
 * Checks both name functions with literal inputs: a table of accepted and refused entry names, the
 * length limit from both sides, and the display form with its replacements and its cut.
 */
#include "entry_name.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(SafeEntryName, KeepsOnlyTheLastComponentAndRefusesNamesWithoutOne) {
  struct Case {
    const char* stored;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"USERS0.DAT", "USERS0.DAT"},
      {"ghetto12.dat", "ghetto12.dat"},
      {"../../etc/passwd", "passwd"},
      {"/etc/cron.d/evil", "evil"},
      {"..\\..\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"C:\\DOS\\COMMAND.COM", "COMMAND.COM"},
      {"C:evil", "evil"},
      {"data/", nullptr},
      {"data\\", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"a/..", nullptr},
      {"x/.", nullptr},
      {"bad\nname", nullptr},
      {"bell\a", nullptr},
  };
  for (const auto& c : cases) {
    auto got = SafeEntryName(c.stored);
    if (c.name == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.stored;
    } else {
      // Ends the test here if there is no name, since the next line dereferences the result.
      ASSERT_TRUE(got.has_value()) << c.stored;
      EXPECT_EQ(*got, c.name);
    }
  }
  // 255 bytes is the longest name accepted; one more is refused, not cut.
  EXPECT_TRUE(SafeEntryName(std::string(255, 'a')).has_value());
  EXPECT_FALSE(SafeEntryName(std::string(256, 'a')).has_value());
}

TEST(ShownName, ControlCharactersDoNotReachTheScreen) {
  // Each control character becomes its own '?', so "\r\n" shows as two.
  EXPECT_EQ(ShownName("a\r\nb\a"), "a??b?");
  EXPECT_EQ(ShownName(std::string(70, 'x')), std::string(60, 'x') + "...");
}

}  // namespace
}  // namespace zep
