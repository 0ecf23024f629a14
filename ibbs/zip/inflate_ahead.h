// pkunzip's fast path: the entries of an archive inflated ahead of the one
// being written, several at once on worker threads, with libdeflate's
// inflate and CRC-32. libzip still reads the archive's structure and each
// entry's stored bytes (on the caller's thread: it is not thread-safe); an
// entry comes back only when it inflated to exactly its size and CRC, so a
// damaged one is read again the slow way, which says what is wrong with it.
//
// The buffers an entry is read and inflated into are kept and used again
// for the next entries (the caller gives each entry's back once written):
// memory a process touches for the first time costs a page fault per page,
// so a run touches a few entries' worth, not the whole archive's.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "task_pool.h"

namespace zep {

// Bytes held for an entry, capacity of them allocated.
struct ByteBlock {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
};

struct InflatedEntry {
  ByteBlock block;  // the data: its first size bytes
  size_t size = 0;
  const char* data() const { return block.bytes.get(); }
};

class InflateAhead {
 public:
  // Whether entry index (its stat with at least name, sizes, CRC, method)
  // is to be read ahead: an entry that will be refused or skipped is not.
  using Eligible = std::function<bool(zip_uint64_t index, const zip_stat_t& st)>;
  // Entries above max_entry bytes, and entries past count, are never read
  // ahead; no more than budget bytes (stored, inflated and kept for reuse)
  // are held at once, and no more than in_flight entries.
  InflateAhead(zip_t* za, zip_uint64_t count, Eligible eligible, uint64_t max_entry, uint64_t budget,
               size_t in_flight);
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;

  // Entry index's data, whole and checked; nullopt: read it the slow way.
  // Indexes must come in increasing order.
  std::optional<InflatedEntry> Take(zip_uint64_t index);
  // An entry taken, once written: its buffer serves a later entry.
  void GiveBack(InflatedEntry&& entry);

 private:
  // What a worker hands back: both buffers, and whether the data is the
  // entry's (then it is in out).
  struct Done {
    ByteBlock stored, out;
    size_t size = 0;
    bool ok = false;
  };
  struct Pending {
    zip_uint64_t index;
    uint64_t bytes;  // held: the capacity of both buffers
    std::future<Done> result;
  };
  void Fill();
  // A buffer of at least n bytes: a kept one where one is large enough.
  ByteBlock Block(size_t n);
  void Keep(ByteBlock&& block);
  // Waits for the front entry and drops it, keeping its stored bytes'
  // buffer; the data's buffer is the caller's to take or keep.
  Done Finish();

  zip_t* za_;
  zip_uint64_t count_;
  Eligible eligible_;
  uint64_t max_entry_, budget_;
  size_t in_flight_;
  zip_uint64_t next_ = 0;  // the next entry to look at
  uint64_t pending_bytes_ = 0;  // the buffers of the entries in flight
  uint64_t kept_bytes_ = 0;     // and of the kept ones
  std::deque<Pending> pending_;
  std::vector<ByteBlock> kept_;
  // The workers, one for each entry in flight; last, so that they are
  // done before anything above goes.
  TaskPool pool_;
};

}  // namespace zep
