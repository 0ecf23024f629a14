/*
 * Checks the text routines against fixed results, mostly at their edges: bytes just outside a
 * range, texts that trim to nothing, numbers at the int32_t limits and fields that are empty or
 * not there.
 */
#include "console/text.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(Text, UpperCasing) {
  EXPECT_EQ(UpCaseCp437(155), 157);
  EXPECT_EQ(UpCaseCp437(145), 145);
  EXPECT_EQ(UpCaseCp437(146), 146);
  EXPECT_EQ(UpCaseCp437(129), 154);
  EXPECT_EQ(UpCaseCp437(164), 165);
  // Byte 0x87 (135) becomes 0x80 (128) here but stays as it is in UpperAscii. '{' follows 'z'
  // directly and must not change.
  EXPECT_EQ(UpperCaseCp437("ab\x87z{"), "AB\x80Z{");
  EXPECT_EQ(UpperAscii("ab\x87z"), "AB\x87Z");
}

TEST(Text, Trimming) {
  EXPECT_EQ(TrimLeftChar("xxaxx", 'x'), "axx");
  EXPECT_EQ(TrimRightChar("xxaxx", 'x'), "xxa");
  EXPECT_EQ(TrimChar("xxx", 'x'), "");
  // The blanks go first, which brings the backslashes to the end, where they can be taken off.
  EXPECT_EQ(CleanPath("  C:\\GAME\\DATA\\\\  "), "C:\\GAME\\DATA");
  EXPECT_EQ(CleanPath("  C:\\GAME\\DATA\\\\"), "C:\\GAME\\DATA");
}

TEST(Text, FormatThousands) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {{1234567, "1,234,567"}, {123456, "123,456"}, {999, "999"},     {1000, "1,000"},
               {0, "0"},               {-1234, "-1,234"},   {-123456, "-123,456"}, {-123, "-123"},
               {-2147483647 - 1, "-2,147,483,648"}};
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n), c.text) << c.n;
  EXPECT_EQ(FormatThousandsReal(1234567.6), "1,234,568");
  // A half is rounded away from zero, and the carry to 1,000 brings in a comma.
  EXPECT_EQ(FormatThousandsReal(-999.5), "-1,000");
  EXPECT_EQ(FormatThousandsReal(0.4), "0");
}

// In 21474836479 the last digit would overflow, so the ten before it stand. The lowest value is
// written as a subtraction because 2147483648 does not fit in a 32-bit int.
TEST(Text, StrToLong) {
  struct Case {
    const char* text;
    int32_t n;
  } cases[] = {{"123abc", 123}, {"", 0},  {"abc", 0},  {"42", 42},           {"-17x", -17},
               {"-", 0},        {"+5", 5}, {" 5", 0}, {"2147483647", 2147483647},
               {"21474836479", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(StrToLong(c.text), c.n) << c.text;
}

TEST(Text, GetField) {
  EXPECT_EQ(GetField("66:100/1", ':', 1), "66");
  EXPECT_EQ(GetField("66:100/1", ':', 2), "100/1");
  EXPECT_EQ(GetField("66:100/1", ':', 3), "");
  EXPECT_EQ(GetField("66:100/1", '/', 2), "1");
  EXPECT_EQ(GetField("a::b", ':', 2), "");
  EXPECT_EQ(GetField("a::b", ':', 3), "b");
  EXPECT_EQ(GetField("abc", ':', 0), "");
}

TEST(Text, IntToStr) {
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(0), "0");
}

}  // namespace
}  // namespace zep
