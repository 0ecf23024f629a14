// Starting the helper programs of the config menu: the door set-up
// ("ddsetup.exe") and the text viewer ("viewer.exe"). Each is looked for in
// the current directory and along PATH, as DOS would; when neither has it,
// the program of that name installed with zepcfg (beside it, or in the
// package's helper directory) is run.
#pragma once

#include <string>
#include <string_view>

#include "session.h"

namespace zep::cfg {

// The name to start: the DOS name when it is found, else the host path of
// `installed` beside zepcfg or in the helper directory, else the DOS name (which then runs nothing).
std::string HelperToStart(const CfgSession& s, std::string_view dos_name, std::string_view installed);

void RunHelper(CfgSession& s, std::string_view dos_name, std::string_view installed,
               std::string_view params);

// A parameter that reaches the child as one argument, whatever blanks it holds.
std::string QuotedParameter(std::string_view text);

}  // namespace zep::cfg
