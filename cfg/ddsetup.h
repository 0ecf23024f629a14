// ddsetup: the door control file zep.ctl on a full-screen form. The sysop's
// first and last name and the board's name are its first three keyword
// lines (SYSOPFIRST, SYSOPLAST, BBSNAME, in that order); every other line
// and comment of the file is kept as it was. The file is replaced whole and
// at once when the form is saved.
#pragma once

#include <string>
#include <vector>

#include "host/context.h"

namespace zep::cfg {

struct CtlForm {
  std::string sysop_first, sysop_last, bbs_name;
};

// The form's values from the lines of zep.ctl (empty where a line is missing).
CtlForm FormFromCtl(const std::vector<std::string>& lines);

// The new file: the three keyword lines first, then every other line of the
// old file in its order (the old lines of the three keywords dropped), each
// ended by CR LF.
std::string CtlWithForm(const std::vector<std::string>& old_lines, const CtlForm& form);

}  // namespace zep::cfg

namespace zep {

int Ddsetup(Context& ctx);

}  // namespace zep
