// A file that zepcfg keeps open across keys, under a name that another run
// may replace in the meantime (zepibbs IN takes in a site.dat from the hub,
// npcgen makes a new ghetto.dat, onnowfix a new users.dat): zepcfg leaves
// the run lock while it waits for a key. File() opens a file that is no
// longer the one under the name anew, so what is read is what is on disk,
// and what is written goes into the file that is there, never into one that
// was replaced.
//
// The name is looked up again whenever the run lock was taken back since
// the last look (before every key that may write) and whenever the open
// file itself shows a change: moved over by another file (no link left),
// moved away or written to (its change time). A key that only reads (a
// browser's moving keys, taken without the lock) costs one fstat.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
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
  // Whether the open file is as it was at the last look.
  bool Unchanged() const;
  void Looked();  // the open file is the one under the name now

  const Context* ctx_;
  DosFile file_;
  DosFile::Mode mode_;
  std::pair<dev_t, ino_t> id_{0, 0};  // the open file's identity
  // At the last look: the open file's link count and change time, and how
  // often the run lock had been taken back.
  nlink_t links_ = 0;
  struct timespec changed_ {};
  uint64_t retakes_ = 0;
};

}  // namespace zep::cfg
