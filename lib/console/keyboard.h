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
// The same with the end of the wait left to the caller (Console::
// ReadKeyEndingLater): it calls con.EndKeyWait() unless the key only moves.
KeyChoice ReadKeyFromEndingLater(Console& con, std::string_view allowed);

// "MoRe", then a line typed with echo up to Enter, thrown away.
void PauseMore(Console& con);

void HideCursor(Console& con);
void ShowCursor(Console& con);

// Waits ms milliseconds in whole timer ticks of 54.925529502 ms, across
// midnight as the tick counter does. A pause lets a person read the screen:
// the host's clock takes no time for it when nobody watches the console
// (host/clock.h, ShowingClock). A loop over records or files never pauses
// per item: it keeps a ProgressLine (console/progress.h) current instead.
void PauseMs(Clock& clock, int32_t ms);

// A pause that a key may end: as PauseMs, but ended by a key pressed at the
// keyboard; true when a key ended it (the key is left for ReadKey). Only a
// person's keys end it: keys a script sent (Console::KeysTyped false) are
// never looked at, so they stay for the questions they answer. Without a
// person watching it ends at once.
bool PauseUnlessKey(Console& con, Clock& clock, int32_t ms);

// The number of ticks PauseMs waits for ms.
int32_t PauseTicks(int32_t ms);

}  // namespace zep
