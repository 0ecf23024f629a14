/*
 * Key reading on top of Console::ReadKey, which gives an extended key as 0 and its scan code on
 * the next read.
 */
#include "line_input.h"

#include "host/console.h"

namespace zep::cfg {

int ReadOneKey(Console& con) {
  int key = con.ReadKey();
  if (key == 0) con.ReadKey();
  return key;
}

void DropScanCode(Console& con) {
  if (con.ScanCodePending()) con.ReadKey();
}

std::string ReadPlainLine(Console& con, size_t max_len) {
  std::string line;
  for (;;) {
    int key = con.ReadKey();
    if (key == 0) {
      con.ReadKey();
      continue;
    }
    if (key == '\r' || key == '\n') break;
    if (key == '\b') {
      if (!line.empty()) {
        line.pop_back();
        con.Write("\b \b");
      }
      continue;
    }
    // Stands after the tests for Enter and Backspace, so a full line can still be ended or
    // shortened.
    if (key < ' ' || line.size() >= max_len) continue;
    line += static_cast<char>(key);
    con.Write(std::string(1, static_cast<char>(key)));
  }
  con.WriteLn();
  return line;
}

}  // namespace zep::cfg
