// The steps every screen of zepcfg shares.
#pragma once

#include <string>
#include <string_view>

#include "session.h"

namespace zep::cfg {

// After a message, so that it can be read before the screen changes: waits
// for one key press (an extended key is taken whole). Nothing is shown.
void MessagePause(CfgSession& s);

// After an error or a result: waits for one key press, at most
// kErrorPauseMs; a key pressed in that time is taken. Without a person
// watching it ends at once, and keys a script sent are left for the next
// question (PauseUnlessKey).
inline constexpr int kErrorPauseMs = 3000;
void ErrorPause(CfgSession& s);

// At the cursor (column 3, row 23 of the main menu, background black): the
// overlay's status text with this board's name, its net address and the data
// directory, cut so that it ends on its row.
void StatusLine(CfgSession& s);

// A typed text made ready for comparison: surrounding blanks removed, then
// upper case (code page 437).
void CleanInput(std::string& text);
// The same for a text that is stored: first cut to the max characters its
// field holds (the line editor can give more than its field shows), then
// cleaned, so that what is stored has no blanks around it.
void CleanInputTo(std::string& text, size_t max);

// The help screen of that name from the overlay, one line after another
// with the colour writer; for a name the overlay lacks, one line saying so.
void ShowHelpScreen(CfgSession& s, std::string_view name);

}  // namespace zep::cfg
