// Code page 437, the character set of the DOS text screen and of every text
// the system keeps. Conversion to and from Unicode happens only here, at the
// edge where a terminal or a log file is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zep {

// The Unicode code point shown for a code-page-437 byte. The control range
// 0x01-0x1F and 0x7F are shown as the screen shows them (smileys, arrows...).
char32_t Cp437ToUnicode(uint8_t ch);

// A plain ASCII character (0x20-0x7E) that stands in for a byte's glyph
// where a terminal's character set lacks it: box drawing as + - |, shades
// and blocks as #, accented letters as their base letter, arrows as < > ^ v.
char PlainStandIn(uint8_t ch);

// The character a terminal shows for each byte: its glyph (Cp437ToUnicode)
// where can_show says the terminal's character set has it, else its plain
// stand-in.
std::array<char32_t, 256> ScreenGlyphs(const std::function<bool(char32_t)>& can_show);

// The code-page-437 byte for a code point, if the code page has it.
// Plain ASCII control characters (CR, LF, BS, ESC, TAB) map to themselves.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

// The UTF-8 form of a code point into out (room for 4 bytes): its length.
// Touches nothing else, so a signal handler may use it.
size_t EncodeUtf8(char32_t cp, char* out);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The whole text as UTF-8, each byte through Cp437ToUnicode.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 text back to code page 437; characters the code page lacks become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace zep
