// The colour-code writer: a backtick and one code character select the
// foreground colour of what follows ("`2" green, "`%" white, "`r" blinking
// red...). The codes never reach the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zep {

class Console;

struct ColourCode {
  int foreground;  // 0-15
  bool blink;
};

// The colour a code character selects, if it is one of the seventeen codes.
std::optional<ColourCode> ColourCodeFor(char code);

void WriteColor(Console& con, std::string_view text);
void WriteColorLn(Console& con, std::string_view text);

// The text without its codes: every backtick goes together with the
// character after it, whatever that is; a final backtick goes alone.
std::string StripColorCodes(std::string_view text);

}  // namespace zep
