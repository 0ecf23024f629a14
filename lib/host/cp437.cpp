#include "cp437.h"

#include <array>
#include <unordered_map>

namespace zep {
namespace {

constexpr std::array<char32_t, 256> kToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Plain ASCII for each byte, for a terminal whose character set lacks the
// glyph: box drawing as + - |, shades and blocks as #, accented letters as
// their base letter, arrows and signs as the nearest ASCII sign.
constexpr char kStandIn[257] =
    " oov***.*oo**dd*"  // 00
    "><|!PS-|^v><L-^v"  // 10
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"  // 30
    "@ABCDEFGHIJKLMNO"  // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"  // 60
    "pqrstuvwxyz{|}~^"  // 70
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--//!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++-++"  // C0
    "+++++++++++#####"  // D0
    "aBGpSsutFOOd8fen"  // E0
    "=+><||/~o..vn2# ";  // F0

const std::unordered_map<char32_t, uint8_t>& FromUnicode() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    for (int b = 255; b >= 0; --b) (*m)[kToUnicode[static_cast<size_t>(b)]] = static_cast<uint8_t>(b);
    return m;
  }();
  return *map;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) { return ch == 0 ? U' ' : kToUnicode[ch]; }

char PlainStandIn(uint8_t ch) { return kStandIn[ch]; }

std::array<char32_t, 256> ScreenGlyphs(const std::function<bool(char32_t)>& can_show) {
  std::array<char32_t, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    const auto ch = static_cast<uint8_t>(b);
    const char32_t cp = Cp437ToUnicode(ch);
    glyphs[ch] = can_show(cp) ? cp : static_cast<char32_t>(PlainStandIn(ch));
  }
  return glyphs;
}

std::optional<uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return static_cast<uint8_t>(cp);
  if (cp < 0x7F) return static_cast<uint8_t>(cp);
  const auto& m = FromUnicode();
  auto it = m.find(cp);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

std::string Cp437ToUtf8(std::string_view cp437) {
  // Each byte's UTF-8 form, worked out once (every character of the code
  // page lies below U+10000: at most three bytes).
  struct Utf8Form {
    char bytes[4];
    size_t size;
  };
  static const std::array<Utf8Form, 256> kForms = [] {
    std::array<Utf8Form, 256> forms{};
    for (size_t b = 0; b < forms.size(); ++b) {
      forms[b].size = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(b)), forms[b].bytes);
    }
    return forms;
  }();
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const Utf8Form& f = kForms[static_cast<uint8_t>(c)];
    if (f.size == 1) {
      out.push_back(f.bytes[0]);
    } else {
      out.append(f.bytes, f.size);
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view s) {
  // Standard UTF-8 only: the shortest form, no surrogates, nothing above
  // U+10FFFF. Anything else is one '?' for each longest start of a
  // character (at least one byte), and decoding goes on right behind it: a
  // broken or cut-off character never takes the characters after it along,
  // and an overlong form never passes for the character it spells ("\xC0\xAF"
  // is no '/').
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t len = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b < 0x80) {
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    size_t k = 1;
    for (; k < len && i + k < s.size(); ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += k;
    if (k < len) {
      out += '?';
      continue;
    }
    auto ch = UnicodeToCp437(cp);
    out += ch ? static_cast<char>(*ch) : '?';
  }
  return out;
}

}  // namespace zep
