// A game directory set up as a sysop leaves it, for end-to-end tests of the
// interactive programs: the work directories, dpath.dat, an IBBS.CFG
// without a mailer and zep.ctl.
#pragma once

#include <string>

#include "host/temp_dir.h"

namespace zep::e2e {

inline void SetUpGame(const TempDir& g) {
  // Empty work directories: a stray file in inzip or infiles is one more
  // thing for zepibbs to take in.
  for (const char* d : {"data", "ansi", "infiles", "outfiles", "backup", "inzip", "outzip"}) TempDir::MkdirAt(g.File(d));
  g.Write("dpath.dat", g.File("data") + "\r\n");
  g.Write("IBBS.CFG", "66:100/7\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" + g.File("infiles") + "/\r\n" +
                          g.File("outfiles") + "/\r\n" + g.File("outzip") + "/\r\n" + g.File("inzip") + "/\r\n");
  g.Write("zep.ctl", "SYSOPFIRST Ada\r\nSYSOPLAST Byte\r\nBBSNAME Night Owl\r\n");
}

}  // namespace zep::e2e
