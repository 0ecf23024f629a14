// zepcfg's main menu: 19 entries in a light bar, Up and Down (wrapping),
// Enter runs the highlighted entry, Escape leaves.
#pragma once

#include <array>
#include <string_view>

#include "session.h"

namespace zep::cfg {

inline constexpr int kMenuEntries = 19;
extern const std::array<std::string_view, kMenuEntries> kMenuLabels;

// Runs until Escape; every entry returns to it.
void RunMainMenu(CfgSession& s);

// The entries that ask before they act (entries 2 and 5).
void DeleteMailDialogue(CfgSession& s);
void ResetScoresDialogue(CfgSession& s);

}  // namespace zep::cfg
