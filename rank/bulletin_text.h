// The bulletin as what it is made of: the colour sequences lgrank writes and
// the texts the rank files bring (names and boards from every board of the
// league). The ANSI file is the pieces' bytes in a row; a page shows each
// text as text, never reading a sequence into a name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct BulletinPiece {
  enum class Kind { kSequence, kText, kLineEnd };
  Kind kind;
  // kSequence: what follows ESC '[' up to and with the final letter ("1;32m",
  // "2J"); kText: code page 437 text; kLineEnd: nothing.
  std::string bytes;
};

class BulletinText {
 public:
  // ESC '[' and the sequence (parameters and final letter).
  void Sequence(std::string_view seq) { pieces_.push_back({BulletinPiece::Kind::kSequence, std::string(seq)}); }
  void Text(std::string_view text) {
    if (!text.empty()) pieces_.push_back({BulletinPiece::Kind::kText, std::string(text)});
  }
  void LineEnd() { pieces_.push_back({BulletinPiece::Kind::kLineEnd, {}}); }

  const std::vector<BulletinPiece>& Pieces() const { return pieces_; }
  // The ANSI bytes: sequences as ESC '[' ..., line ends as CR LF.
  std::string Ansi() const;

 private:
  std::vector<BulletinPiece> pieces_;
};

// Pieces read back from ANSI bytes (ESC '[' digits and ';' and a final
// byte is a sequence; CR LF or LF a line end; a lone CR is dropped), for a
// bulletin that exists only as bytes.
BulletinText ParseAnsi(std::string_view ansi);

}  // namespace zep
