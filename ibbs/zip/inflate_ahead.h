// pkunzip's fast path: the entries of an archive inflated ahead of the one
// being written, several at once on their own threads, with libdeflate's
// inflate and CRC-32. libzip still reads the archive's structure and each
// entry's stored bytes (on the caller's thread: it is not thread-safe); an
// entry comes back only when it inflated to exactly its size and CRC, so a
// damaged one is read again the slow way, which says what is wrong with it.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace zep {

struct InflatedEntry {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

class InflateAhead {
 public:
  // Whether entry index (its stat with at least name, sizes, CRC, method)
  // is to be read ahead: an entry that will be refused or skipped is not.
  using Eligible = std::function<bool(zip_uint64_t index, const zip_stat_t& st)>;
  // Entries above max_entry bytes, and entries past count, are never read
  // ahead; no more than budget bytes (stored and inflated) are held at once.
  InflateAhead(zip_t* za, zip_uint64_t count, Eligible eligible, uint64_t max_entry, uint64_t budget);
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;

  // Entry index's data, whole and checked; nullopt: read it the slow way.
  // Indexes must come in increasing order.
  std::optional<InflatedEntry> Take(zip_uint64_t index);

 private:
  struct Pending {
    zip_uint64_t index;
    uint64_t bytes;  // held: stored plus inflated
    std::future<std::optional<InflatedEntry>> result;
  };
  void Fill();

  zip_t* za_;
  zip_uint64_t count_;
  Eligible eligible_;
  uint64_t max_entry_, budget_;
  size_t workers_;
  zip_uint64_t next_ = 0;  // the next entry to look at
  uint64_t held_ = 0;
  std::deque<Pending> pending_;
};

}  // namespace zep
