// Keys from standard input when it is not a terminal (a pipe, a file): a
// script sends what a terminal would. The sequences terminals send for the
// cursor, editing and function keys (ESC [ B for Down, as tmux send-keys and
// every xterm-like terminal send it, ESC O P for F1, ESC [ 5 ~ for PgUp...)
// become the DOS keys the terminal's key table gives for them (0 and the scan
// code); a line end, LF or CR LF, is Enter (13); DEL is Backspace (8). A DOS
// key code pair (0 and a scan code) passes as it is.
//
// An ESC that no sequence follows is the Esc key: at the end of the input,
// followed by a byte that cannot continue a sequence (a plain key), or with
// nothing more coming within kEscWaitMs. Bytes of a sequence that matches no
// key come through one by one.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace zep {

class ByteKeys {
 public:
  static constexpr int kEscWaitMs = 50;

  explicit ByteKeys(int fd) : fd_(fd) {}
  // Waits for the next key. At the end of the input the program ends with
  // kExitInputEnded (ReadKeyByte).
  int Next();
  // Whether a key, or the end of the input, is waiting.
  bool Waiting();
  // Whether a key is decoded already (Next returns it without reading).
  bool Held() const { return !keys_.empty(); }

 private:
  // The next byte, read ahead or from the input; nullopt when none comes
  // within wait_ms or the input has ended.
  std::optional<uint8_t> Peek(int wait_ms);
  void Decode();  // one key or more into keys_, from at least one byte

  int fd_;
  std::deque<int> keys_;      // decoded, not read yet
  std::deque<uint8_t> ahead_;  // read, not decoded yet
  bool after_cr_ = false;     // the last byte was CR: an LF now is part of it
  bool scan_next_ = false;    // the last key was the 0 of a DOS key code pair
};

}  // namespace zep
