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

// A game directory every tool would find work in: a player file of two
// records in the current size (3374 bytes each) for the pack and the
// repair, the NPC lists for npcgen, a site list and ansi/ for lgrank, a
// file for the viewer and the archivers, an empty infiles/ to unpack into.
inline void FillToolsGameDir(const TempDir& dir) {
  dir.Write("data/users.dat", std::string(2 * 3374, 'x'));
  dir.Write("names.txt", "a\r\n");
  dir.Write("weapons.txt", "b\r\n");
  dir.Write("phrases.txt", "c\r\n");
  dir.Write("site.dat", std::string(376, '\0'));
  dir.Write("doc.txt", "text\r\n");
  TempDir::MkdirAt(dir.File("ansi"));
  TempDir::MkdirAt(dir.File("infiles"));
}

}  // namespace zep::e2e
