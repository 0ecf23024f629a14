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

// A terminal whose character set lacks a glyph shows a plain stand-in:
// box drawing as + - |, shades and blocks as #, accented letters as their
// base letter. Where it has the glyph (Latin-1 has the accented letters, not
// the boxes), the glyph itself.
TEST(Cp437, ATerminalWithoutAGlyphShowsItsPlainStandIn) {
  struct Case {
    uint8_t byte;
    char32_t glyph;    // the code point in code page 437
    char ascii;        // the stand-in where only ASCII can be shown
    char32_t latin1;   // what a Latin-1 terminal shows
  } cases[] = {
      {'A', U'A', 'A', U'A'},           {' ', U' ', ' ', U' '},
      {0x00, U' ', ' ', U' '},          {0xC4, U'\u2500', '-', U'-'},   // ─
      {0xCD, U'\u2550', '-', U'-'},     {0xB3, U'\u2502', '|', U'|'},   // ═ │
      {0xBA, U'\u2551', '|', U'|'},     {0xDA, U'\u250C', '+', U'+'},   // ║ ┌
      {0xC9, U'\u2554', '+', U'+'},     {0xCE, U'\u256C', '+', U'+'},   // ╔ ╬
      {0xD9, U'\u2518', '+', U'+'},     {0xB0, U'\u2591', '#', U'#'},   // ┘ ░
      {0xB2, U'\u2593', '#', U'#'},     {0xDB, U'\u2588', '#', U'#'},   // ▓ █
      {0xDF, U'\u2580', '#', U'#'},     {0xFE, U'\u25A0', '#', U'#'},   // ▀ ■
      {0x82, U'\u00E9', 'e', U'\u00E9'}, {0x8E, U'\u00C4', 'A', U'\u00C4'},  // é Ä
      {0x87, U'\u00E7', 'c', U'\u00E7'}, {0xA4, U'\u00F1', 'n', U'\u00F1'},  // ç ñ
      {0x9A, U'\u00DC', 'U', U'\u00DC'}, {0x81, U'\u00FC', 'u', U'\u00FC'},  // Ü ü
      {0x9C, U'\u00A3', 'L', U'\u00A3'}, {0xF8, U'\u00B0', 'o', U'\u00B0'},  // £ °
      {0x10, U'\u25BA', '>', U'>'},     {0x1B, U'\u2190', '<', U'<'},   // ► ←
      {0x18, U'\u2191', '^', U'^'},     {0x19, U'\u2193', 'v', U'v'},   // ↑ ↓
      {0xFF, U'\u00A0', ' ', U'\u00A0'},
  };
  const auto ascii = ScreenGlyphs([](char32_t cp) { return cp < 0x7F; });
  const auto latin1 = ScreenGlyphs([](char32_t cp) { return cp < 0x7F || (cp >= 0xA0 && cp <= 0xFF); });
  const auto utf8 = ScreenGlyphs([](char32_t) { return true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(PlainStandIn(c.byte), c.ascii);
    EXPECT_EQ(ascii[c.byte], static_cast<char32_t>(c.ascii));
    EXPECT_EQ(latin1[c.byte], c.latin1);
    EXPECT_EQ(utf8[c.byte], c.glyph);
  }
  // Every byte has a stand-in a terminal of any character set can show.
  for (int b = 0; b < 256; ++b) {
    const char s = PlainStandIn(static_cast<uint8_t>(b));
    EXPECT_TRUE(s >= 0x20 && s <= 0x7E) << b;
  }
}

}  // namespace
}  // namespace zep
