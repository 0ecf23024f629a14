// Plain line input from the keyboard, as a DOS program's read of a line:
// typed characters are echoed at the cursor, Backspace takes back the last
// one, Enter ends the line and moves to the next row. Extended keys and
// other control keys are ignored.
#pragma once

#include <string>

namespace zep {
class Console;
}

namespace zep::cfg {

std::string ReadPlainLine(Console& con, size_t max_len = 255);

// One key; an extended key comes back as 0 with its scan code taken too.
int ReadOneKey(Console& con);

// For a caller of EditLine: when a cursor or function key ended the input,
// its scan code still waits; it is read and dropped, so that the key loop
// the caller goes back to never takes it for a letter (Down is 80, "P").
void DropScanCode(Console& con);

}  // namespace zep::cfg
