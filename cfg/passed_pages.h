// The pages of the old player file that the score reset has read, dropped
// from the page cache as it goes on.
//
// The old file goes when the new one takes its place, and with it every
// page of it in the cache: freeing the pages of a few hundred MB at that
// rename took about a tenth of the reset. Dropped block by block instead,
// while the new file's blocks are on their way to the disk, they cost
// nothing that is waited for. Only a hint: the file stays whole and
// readable, and where the pages cannot be dropped nothing changes. A page
// written but not on the disk yet (a file written a moment ago) is started
// to the disk first, as the kernel would do before long anyway.
#pragma once

#include <cstdint>

#include "files/dos_file.h"

namespace zep::cfg {

class PassedPages {
 public:
  explicit PassedPages(const DosFile& file);
  ~PassedPages();
  PassedPages(const PassedPages&) = delete;
  PassedPages& operator=(const PassedPages&) = delete;

  // The n bytes at off have been read.
  void Drop(uint64_t off, uint64_t n);

 private:
  int fd_ = -1;  // the file opened again, for the hint alone
};

}  // namespace zep::cfg
