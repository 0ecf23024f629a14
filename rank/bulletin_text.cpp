#include "bulletin_text.h"

namespace zep {

std::string BulletinText::Ansi() const {
  std::string out;
  for (const BulletinPiece& p : pieces_) {
    switch (p.kind) {
      case BulletinPiece::Kind::kSequence: out += "\x1b["; out += p.bytes; break;
      case BulletinPiece::Kind::kText: out += p.bytes; break;
      case BulletinPiece::Kind::kLineEnd: out += "\r\n"; break;
    }
  }
  return out;
}

BulletinText ParseAnsi(std::string_view ansi) {
  BulletinText text;
  size_t i = 0, run = 0;
  auto flush = [&](size_t end) { text.Text(ansi.substr(run, end - run)); };
  while (i < ansi.size()) {
    const char ch = ansi[i];
    if (ch == '\x1b' && i + 1 < ansi.size() && ansi[i + 1] == '[') {
      flush(i);
      size_t j = i + 2;
      while (j < ansi.size() && ((ansi[j] >= '0' && ansi[j] <= '9') || ansi[j] == ';')) ++j;
      if (j < ansi.size()) {
        text.Sequence(ansi.substr(i + 2, j + 1 - (i + 2)));
        ++j;
      }
      i = run = j;
    } else if (ch == '\r' || ch == '\n') {
      flush(i);
      if (ch == '\n') text.LineEnd();
      i = run = i + 1;
    } else {
      ++i;
    }
  }
  flush(ansi.size());
  return text;
}

}  // namespace zep
