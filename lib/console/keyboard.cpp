#include "keyboard.h"

#include <cmath>

#include "color.h"
#include "host/clock.h"
#include "host/console.h"

namespace zep {

KeyChoice ReadKeyFromEndingLater(Console& con, std::string_view allowed) {
  for (;;) {
    int key = con.ReadKeyEndingLater();
    if (key == 0) {
      con.ReadKeyEndingLater();  // the scan code of an extended key: never one of the choices
      continue;
    }
    char ch = static_cast<char>(key);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    size_t pos = allowed.find(ch);
    if (pos != std::string_view::npos) return KeyChoice{ch, static_cast<int>(pos) + 1};
  }
}

KeyChoice ReadKeyFrom(Console& con, std::string_view allowed) {
  const KeyChoice choice = ReadKeyFromEndingLater(con, allowed);
  con.EndKeyWait();
  return choice;
}

void PauseMore(Console& con) {
  WriteColor(con, "`2MoRe");
  size_t typed = 0;  // a backspace takes back only what was typed, never the prompt
  for (;;) {
    int key = con.ReadKey();
    if (key == 0) {
      con.ReadKey();
      continue;
    }
    if (key == '\r' || key == '\n') break;
    if (key == '\b') {
      if (typed > 0) {
        con.Write("\b \b");
        --typed;
      }
    } else if (key >= 32) {
      con.Write(std::string(1, static_cast<char>(key)));
      ++typed;
    }
  }
  con.WriteLn();
}

void HideCursor(Console& con) { con.SetCursorShape(0x26, 7); }
void ShowCursor(Console& con) { con.SetCursorShape(5, 6); }

int32_t PauseTicks(int32_t ms) { return static_cast<int32_t>(std::lround(ms / 54.925529502)); }

void PauseMs(Clock& clock, int32_t ms) {
  int64_t target = static_cast<int64_t>(clock.Ticks()) + PauseTicks(ms);
  if (target >= kTicksPerDay) {
    // The first loop waits for the counter to wrap; without it the second would end at once. From
    // 1,573,030, 18 ticks aim at 1,573,048, which becomes 9.
    target -= kTicksPerDay - 1;
    while (clock.Ticks() > target) clock.WaitTick();
  }
  while (clock.Ticks() < target) clock.WaitTick();
}

}  // namespace zep

namespace zep {

bool PauseUnlessKey(Console& con, Clock& clock, int32_t ms) {
  if (!con.Watched()) return false;
  if (!con.KeysTyped()) {
    PauseMs(clock, ms);
    return false;
  }
  const int32_t ticks = PauseTicks(ms);
  for (int32_t t = 0; t < ticks; ++t) {
    // Looked at before each tick: a waiting key costs no time, while one that comes during the
    // last tick leaves the result false.
    if (con.KeyPressed()) return true;
    clock.WaitTick();
  }
  return false;
}

}  // namespace zep
