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

}  // namespace zep::cfg
