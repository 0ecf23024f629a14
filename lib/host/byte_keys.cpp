#include "byte_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console.h"
#include "plain_console.h"

namespace zep {
namespace {

constexpr int kEsc = 27;
constexpr int kShiftF1 = 84, kF11 = 133, kF12 = 134, kShiftTab = 15;

// F1-F10 as DOS scan codes, Shift+F1-F10 when shifted.
int FunctionKey(int n, bool shift) {
  if (n >= 1 && n <= 10) return (shift ? kShiftF1 : scan::kF1) + n - 1;
  if (n == 11) return kF11;
  if (n == 12) return kF12;
  return -1;
}

// The scan code of a sequence's final letter (ESC [ x or ESC O x), -1 for none.
int LetterKey(char final_byte, bool shift) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'Z': return kShiftTab;
    case 'P': return FunctionKey(1, shift);
    case 'Q': return FunctionKey(2, shift);
    case 'R': return FunctionKey(3, shift);
    case 'S': return FunctionKey(4, shift);
    default: return -1;
  }
}

// The scan code of ESC [ n ~ (VT220 and xterm numbering), -1 for none.
int TildeKey(int n, bool shift) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10, shift);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11, shift);
    case 23: return FunctionKey(11, shift);
    case 24: return FunctionKey(12, shift);
    default: return -1;
  }
}

// The scan code of a CSI sequence: its parameter text and final byte.
int CsiKey(const std::string& params, char final_byte) {
  int first = 0, second = 0, field = 0;
  for (char c : params) {
    if (c == ';') {
      if (++field > 1) return -1;
    } else if (field == 0) {
      first = first * 10 + (c - '0');
    } else {
      second = second * 10 + (c - '0');
    }
    if (first > 99 || second > 99) return -1;
  }
  // The modifier parameter is 1 + a mask whose bit 0 is Shift; other
  // modifiers have no DOS form of their own and give the plain key.
  const bool shift = second >= 2 && ((second - 1) & 1) != 0;
  if (final_byte == '~') return TildeKey(first, shift);
  if (first > 1) return -1;
  return LetterKey(final_byte, shift);
}

}  // namespace

std::optional<uint8_t> ByteKeys::Peek(int wait_ms) {
  if (!ahead_.empty()) return ahead_.front();
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int rc = poll(&p, 1, wait_ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    break;
  }
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(fd_, &byte, 1);
    if (n == 1) {
      ahead_.push_back(byte);
      return byte;
    }
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;  // the end of the input: what came so far stands alone
  }
}

void ByteKeys::Decode() {
  int b = 0;
  if (!ahead_.empty()) {
    b = ahead_.front();
    ahead_.pop_front();
  } else {
    b = ReadKeyByte(fd_);
  }
  const bool after_cr = after_cr_;
  if (scan_next_) {
    // The second half of a DOS key code pair is a scan code, whatever its
    // value: a 13 here ends no line, and an LF after it is an Enter.
    scan_next_ = false;
    after_cr_ = false;
    keys_.push_back(b);
    return;
  }
  after_cr_ = b == '\r';
  switch (b) {
    case '\n':
      if (!after_cr) keys_.push_back(13);  // CR LF is one Enter
      return;
    case 0:
      scan_next_ = true;
      keys_.push_back(0);
      return;
    case 127:
      keys_.push_back(8);
      return;
    case kEsc:
      break;
    default:
      keys_.push_back(b);
      return;
  }

  // ESC: a key's sequence, or the Esc key itself.
  auto intro = Peek(kEscWaitMs);
  if (!intro || (*intro != '[' && *intro != 'O')) {
    keys_.push_back(kEsc);
    return;
  }
  std::string seq(1, static_cast<char>(kEsc));
  auto take = [&](uint8_t c) {
    ahead_.pop_front();
    seq += static_cast<char>(c);
  };
  auto raw = [&] {
    for (char c : seq) keys_.push_back(static_cast<uint8_t>(c));
  };
  take(*intro);
  int key = -1;
  if (*intro == 'O') {
    auto f = Peek(kEscWaitMs);
    if (!f) return raw();
    key = LetterKey(static_cast<char>(*f), false);
    if (key < 0) return raw();  // the byte after ESC O is left to be a key of its own
    take(*f);
  } else {
    auto c = Peek(kEscWaitMs);
    if (c && *c == '[') {  // the Linux console's F1-F5: ESC [ [ A to ESC [ [ E
      take(*c);
      auto f = Peek(kEscWaitMs);
      if (!f || *f < 'A' || *f > 'E') return raw();
      take(*f);
      key = FunctionKey(*f - 'A' + 1, false);
    } else {
      std::string params;
      for (;;) {
        auto p = Peek(kEscWaitMs);
        if (!p) return raw();
        if ((*p >= '0' && *p <= '9') || *p == ';') {
          if (params.size() >= 8) return raw();
          take(*p);
          params += static_cast<char>(*p);
          continue;
        }
        if (*p < 0x40 || *p > 0x7E) return raw();  // no final byte: not a sequence
        take(*p);
        key = CsiKey(params, static_cast<char>(*p));
        break;
      }
    }
  }
  if (key < 0) return raw();
  keys_.push_back(0);
  keys_.push_back(key);
}

int ByteKeys::Next() {
  while (keys_.empty()) Decode();
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ByteKeys::Waiting() { return !keys_.empty() || !ahead_.empty() || KeyByteWaiting(fd_); }

}  // namespace zep
