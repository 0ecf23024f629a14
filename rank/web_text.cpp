#include "web_text.h"

#include "host/cp437.h"

namespace zep {

void AppendHtml(std::string& out, std::string_view cp437) {
  for (unsigned char ch : cp437) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: AppendUtf8(out, Cp437ToUnicode(ch));
    }
  }
}

std::string Html(std::string_view cp437) {
  std::string out;
  AppendHtml(out, cp437);
  return out;
}

void AppendJson(std::string& out, std::string_view cp437) {
  out += '"';
  for (unsigned char ch : cp437) {
    const char32_t cp = Cp437ToUnicode(ch);
    if (cp == U'"' || cp == U'\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
    } else if (cp == U'<') {
      out += "\\u003c";  // never "</script>" where a page takes it in
    } else {
      AppendUtf8(out, cp);
    }
  }
  out += '"';
}

std::string Json(std::string_view cp437) {
  std::string out;
  AppendJson(out, cp437);
  return out;
}

}  // namespace zep
