// The new player file of the score reset, written block by block while the
// caller reads and resets the next block.
//
// The work file is opened a second time for direct I/O (O_DIRECT): the
// blocks go from two buffers of this object straight to the disk, on a
// thread of its own, one block behind the caller. The new file takes no
// page cache at all: filling fresh pages of the cache (memory the kernel
// hands out anew) costs more than the disk takes to write them, and the
// sync at the commit finds little left to do. Direct I/O takes whole 4 KiB
// pieces at offsets of whole pieces only: the bytes of a block after its
// last whole piece lead the next block, and the tail of the file goes out
// at Finish through the file's own descriptor. Where the file system has no
// direct I/O, every block goes through the file itself on the caller's
// thread, its write to the disk started at once.
//
// A write that fails ends the program (FailIo, naming the work file) at the
// next Put or at Finish; the replacement then removes the work file, and
// the old file stays as it was.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "files/dos_file.h"

namespace zep::cfg {

class BlockWriter {
 public:
  // file: the empty work file of a replacement; block: the most bytes a
  // Put hands on; total: the bytes that will come (one block or less needs
  // no thread).
  BlockWriter(DosFile& file, size_t block, uint64_t total);
  ~BlockWriter();  // waits for the writes under way; nothing is reported
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Where the next bytes of the file go: room for one block.
  uint8_t* Next() { return bufs_[cur_].get() + carry_; }
  // The first n bytes at Next() follow what was put before. Returns once
  // they are on their way (written already where there is no thread).
  void Put(size_t n);
  // Everything put is in the file (not synced); the second descriptor is
  // closed.
  void Finish();

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  void OpenDirect();
  int Write(const uint8_t* data, size_t n, uint64_t off);  // 0 or the error number
  void Hand(const uint8_t* data, size_t n);  // to the thread
  void Work();
  void Wait();  // until the write under way is done; reports its failure
  void Stop();

  DosFile& file_;
  std::unique_ptr<uint8_t, Free> bufs_[2];
  int cur_ = 0;       // the buffer Next fills
  size_t carry_ = 0;  // bytes at its head that are not written yet
  uint64_t pos_ = 0;  // the file offset of its first byte
  int fd_ = -1;       // the work file for direct I/O; -1: through file_
  bool direct_ = false;

  std::thread thread_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool busy_ = false;  // the thread has a job, until it is done
  const uint8_t* job_ = nullptr;
  size_t job_n_ = 0;
  uint64_t job_off_ = 0;
  bool stop_ = false;
  int error_ = 0;  // of the first write that failed
};

}  // namespace zep::cfg
