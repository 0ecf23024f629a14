// zepsmoke: a short program that shows what the console does (colours, code
// page 437 box lines, positioning, cursor on and off, a pause, keys), for
// trying the console on a new terminal and for the end-to-end tests.
//
//   zepsmoke        draws the screen and ends
//   zepsmoke ask    also asks a yes/no question and writes the answer
//   zepsmoke keys   also shows the DOS key codes of the keys pressed, until Escape
//   zepsmoke child  also hands the terminal to a shell that reads one line
#pragma once

#include "host/context.h"

namespace zep {

int Smoke(Context& ctx);

}  // namespace zep
