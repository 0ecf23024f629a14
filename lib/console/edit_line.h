// The line-input editor: every typed answer (names, paths, numbers, record
// texts, the InterBBS set-up questions) is read with EditLine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

class Clock;
class Console;
struct Context;

// Draws an input field of max_len cells at the cursor in text_colour on
// background (fill characters below a blank become blanks), shows initial
// (a text of the single character 0, "\0", counts as no text) and lets the
// user edit it:
//   - a character from the blank up is inserted at the position when the
//     field is not full (digits_only: only 0-9 and '.'; upper_case turns
//     a-z into A-Z); mask > blank echoes the mask instead of the character,
//     and a mask other than 0 draws the initial text as the mask;
//   - Ctrl+S moves the position left (not below 1), Ctrl+D inserts a blank
//     and moves right, Backspace moves left and removes the LAST character;
//   - Enter, or with finish_when_full a field that has become full, ends the
//     input: result receives the text and the colours come back;
//   - an extended key (first byte 0) ends the input at once, result left as
//     it was, the scan code still waiting to be read.
// spinner turns a bar at the cursor while no key is waiting; display off
// draws nothing and leaves the colours alone.
void EditLine(Console& con, Clock& clock, std::string& result, uint8_t max_len,
              uint8_t text_colour, uint8_t background, char mask, char fill, bool spinner,
              bool display, bool upper_case, bool digits_only, bool finish_when_full,
              std::string_view initial);

// The same with the console and clock of a program's context.
void EditLine(Context& ctx, std::string& result, uint8_t max_len, uint8_t text_colour,
              uint8_t background, char mask, char fill, bool spinner, bool display,
              bool upper_case, bool digits_only, bool finish_when_full, std::string_view initial);

}  // namespace zep
