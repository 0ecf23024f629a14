#include "web_text.h"

#include "host/cp437.h"

namespace zep {

namespace {

// Printable ASCII that needs no escape, for a page (html) or a JSON string.
bool Plain(unsigned char ch, bool html) {
  if (ch < 0x20 || ch >= 0x7F) return false;
  return html ? ch != '&' && ch != '<' && ch != '>' && ch != '"' && ch != '\''
              : ch != '"' && ch != '\\' && ch != '<';
}

// The run of plain characters at the front, appended at once.
std::string_view TakePlain(std::string& out, std::string_view text, bool html) {
  size_t n = 0;
  while (n < text.size() && Plain(static_cast<unsigned char>(text[n]), html)) ++n;
  out.append(text.substr(0, n));
  return text.substr(n);
}

}  // namespace

void AppendHtml(std::string& out, std::string_view cp437) {
  cp437 = TakePlain(out, cp437, true);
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
  cp437 = TakePlain(out, cp437, false);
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
