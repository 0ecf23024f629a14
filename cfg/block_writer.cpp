#include "block_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "files/file_system.h"
#include "host/exit.h"
#include "host/signals.h"

namespace zep::cfg {
namespace {

// What direct I/O needs lined up (offsets, lengths and the buffer): the
// page size, which covers every device's sector.
constexpr size_t kAlign = 4096;

size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

uint8_t* Buffer(size_t n) {
  void* p = std::aligned_alloc(kAlign, RoundUp(n));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

BlockWriter::BlockWriter(DosFile& file, size_t block, uint64_t total) : file_(file) {
  OpenDirect();
  // Room for a block behind the bytes carried over from the one before.
  const size_t room = direct_ ? block + kAlign : block;
  bufs_[0].reset(Buffer(room));
  if (!direct_) return;
  bufs_[1].reset(Buffer(room));
  if (total <= block) return;  // a single block: nothing to overlap it with
  // The thread takes no termination signal: the handler runs where it
  // always has, beside the console it writes out.
  BlockTerminationSignals(true);
  thread_ = std::thread([this] { Work(); });
  BlockTerminationSignals(false);
}

BlockWriter::~BlockWriter() {
  Stop();
  if (fd_ >= 0) Fs().Close(fd_);
}

void BlockWriter::OpenDirect() {
  // The work file, created new and owner-only a moment ago, opened again by
  // its name (its own descriptor stays with the file, for the tail and the
  // commit); never a link, never a FIFO or device that could block.
  const int fd = Fs().Open(file_.Path(), O_WRONLY | O_DIRECT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return;  // no direct I/O here: through the file itself
  // A descriptor of the kernel's that does direct I/O (a test's file
  // system may hand out numbers of its own), of a regular file.
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  // It must be the work file itself, not another that took its name.
  if (flags < 0 || (flags & O_DIRECT) == 0 || Fs().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file_.IsFileOf(fd)) {
    Fs().Close(fd);
    return;
  }
  fd_ = fd;
  direct_ = true;
}

int BlockWriter::Write(const uint8_t* data, size_t n, uint64_t off) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = Fs().Write(fd_, data + done, n - done, static_cast<int64_t>(off + done));
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EINVAL && direct_) {
      // The file system opened the file for direct I/O but refuses these
      // bytes (another alignment, a short write before): the rest goes
      // through the page cache.
      direct_ = false;
      const int flags = fcntl(fd_, F_GETFL);
      if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) return EINVAL;
    } else {
      return w < 0 ? errno : ENOSPC;
    }
  }
  return 0;
}

void BlockWriter::Work() {
  std::unique_lock<std::mutex> hold(mu_);
  for (;;) {
    changed_.wait(hold, [this] { return busy_ || stop_; });
    if (stop_) return;
    hold.unlock();
    const int error = job_n_ > 0 ? Write(job_, job_n_, job_off_) : 0;
    hold.lock();
    if (error_ == 0) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

void BlockWriter::Hand(const uint8_t* data, size_t n) {
  {
    std::lock_guard<std::mutex> hold(mu_);
    busy_ = true;
    job_ = data;
    job_n_ = n;
    job_off_ = pos_;
  }
  changed_.notify_all();
}

void BlockWriter::Wait() {
  std::unique_lock<std::mutex> hold(mu_);
  changed_.wait(hold, [this] { return !busy_; });
  if (error_ != 0) FailIo("write", file_.ReportName(), error_);
}

void BlockWriter::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BlockWriter::Put(size_t n) {
  if (fd_ < 0) {
    file_.Append(bufs_[0].get(), n);
    // On its way to the disk while the next block is reset: the sync at
    // the commit then waits for little.
    file_.StartWriteBack(pos_, n);
    pos_ += n;
    return;
  }
  const size_t held = carry_ + n;
  const size_t whole = held / kAlign * kAlign;
  Wait();  // the other buffer's write is done: it can be filled again
  const uint8_t* data = bufs_[cur_].get();
  if (thread_.joinable()) {
    Hand(data, whole);
  } else if (int error = Write(data, whole, pos_)) {
    FailIo("write", file_.ReportName(), error);
  }
  // The bytes past the last whole 4 KiB lead the other buffer; the thread
  // only reads the part before them.
  cur_ ^= 1;
  carry_ = held - whole;
  std::memcpy(bufs_[cur_].get(), data + whole, carry_);
  pos_ += whole;
}

void BlockWriter::Finish() {
  if (fd_ < 0) return;
  Wait();
  Stop();
  if (carry_ > 0) file_.WriteAt(pos_, bufs_[cur_].get(), carry_);
  pos_ += carry_;
  carry_ = 0;
  const int fd = fd_;
  fd_ = -1;
  if (Fs().Close(fd) != 0) FailIo("close", file_.ReportName(), errno);
}

}  // namespace zep::cfg
