// A file that zepcfg keeps open across keys, under a name that another run
// may replace in the meantime (zepibbs IN takes in a site.dat from the hub,
// npcgen makes a new ghetto.dat, onnowfix a new users.dat): zepcfg leaves
// the run lock while it waits for a key. File() looks at the name again
// and opens a file that is no longer the one open anew, so what is read is
// what is on disk, and what is written goes into the file that is there,
// never into one that was replaced. Called after the key, under the lock.
#pragma once

#include <sys/types.h>

#include <utility>

#include "files/dos_file.h"

namespace zep {
struct Context;
}

namespace zep::cfg {

class CurrentFile {
 public:
  CurrentFile(const Context& ctx, DosFile file, DosFile::Mode mode);

  // The file open under the name now.
  DosFile& File();
  void Close() { file_.Close(); }

 private:
  const Context* ctx_;
  DosFile file_;
  DosFile::Mode mode_;
  std::pair<dev_t, ino_t> id_{0, 0};  // the open file's identity
};

}  // namespace zep::cfg
