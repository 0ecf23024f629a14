// What every step of zepcfg works with: the program's context, the data
// directory and the overlay's resources.
#pragma once

#include <string>
#include <string_view>

#include "host/context.h"
#include "overlay.h"

namespace zep::cfg {

struct CfgSession {
  Context& ctx;
  // The first line of dpath.dat as read (no trailing backslash), held for the
  // whole run; empty until the start-up has read it.
  std::string data_dir{};
  OverlayResources overlay{};
  // This board's net address (line 1 of IBBS.CFG) as loaded at start-up.
  std::string own_address{};
  // This board's name from zep.ctl, read when the main menu is drawn whole.
  std::string board_name{};

  Console& con() const { return ctx.con; }

  // A data file named with a leading backslash ("\hack.dat"): the data
  // directory followed by that name. With an empty data directory the file
  // lies in the current directory.
  std::string DataFile(std::string_view name) const;

  // G, the game directory: the current directory (a host path).
  const std::string& GameDir() const { return ctx.cwd; }
};

}  // namespace zep::cfg
