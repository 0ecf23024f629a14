// Keyboard, cursor and pause routines.
#pragma once

#include <cstdint>
#include <string_view>

namespace zep {

class Clock;
class Console;

struct KeyChoice {
  char key;      // the key, upper-cased (a-z only)
  int position;  // its position in the allowed text, from 1
};

// Waits for a key whose upper-cased character is one of allowed.
KeyChoice ReadKeyFrom(Console& con, std::string_view allowed);

// "MoRe", then a line typed with echo up to Enter, thrown away.
void PauseMore(Console& con);

void HideCursor(Console& con);
void ShowCursor(Console& con);

// Waits ms milliseconds in whole timer ticks of 54.925529502 ms, across
// midnight as the tick counter does.
void PauseMs(Clock& clock, int32_t ms);

// The number of ticks PauseMs waits for ms.
int32_t PauseTicks(int32_t ms);

}  // namespace zep
