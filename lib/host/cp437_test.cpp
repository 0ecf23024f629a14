#include "host/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace zep {
namespace {

// Text from the terminal reads as standard UTF-8: a broken, cut-off or
// overlong character is one '?' for each longest start of a character, and
// what follows it comes through as it was typed.
TEST(Cp437, Utf8ReadsAsTheStandardSaysAndLosesNothingBehindABrokenCharacter) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"ASCII", "abc", "abc"},
      {"e acute and a full block", "\xC3\xA9\xE2\x96\x88", "\x82\xDB"},
      {"a character the code page lacks", "a\xE4\xB8\xAD" "b", "a?b"},
      {"a four-byte character the code page lacks", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"a lead byte cut short before ASCII", "\xF0" "ab", "?ab"},
      {"a three-byte start at the end", "x\xE2\x82", "x?"},
      {"a continuation byte alone", "a\x80" "b", "a?b"},
      {"an overlong slash", "\xC0\xAF", "??"},
      {"an overlong NUL", "\xC0\x80", "??"},
      {"an overlong three-byte form", "\xE0\x80\xAF", "???"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"a lead byte before another lead byte", "\xE2\xC3\xA9", "?\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.what;
}

}  // namespace
}  // namespace zep
