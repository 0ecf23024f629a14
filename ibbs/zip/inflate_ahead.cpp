#include "inflate_ahead.h"

#include <libdeflate.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace zep {
namespace {

// The stored bytes of entry index as the archive holds them (still
// deflated), or nullopt when libzip cannot give them all.
std::optional<std::vector<char>> StoredBytes(zip_t* za, zip_uint64_t index, uint64_t size) {
  zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED);
  if (zf == nullptr) return std::nullopt;
  std::vector<char> bytes(size);
  uint64_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(zf, bytes.data() + got, size - got);
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  zip_fclose(zf);
  if (got != size) return std::nullopt;
  return bytes;
}

// Inflates (or takes as they are) the stored bytes; the data only when it
// is exactly size bytes with that CRC.
std::optional<InflatedEntry> Inflate(const std::vector<char>& stored, bool deflated, uint64_t size,
                                     uint32_t crc) {
  InflatedEntry out;
  out.size = static_cast<size_t>(size);
  out.data.reset(new char[std::max<size_t>(out.size, 1)]);
  if (deflated) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) return std::nullopt;
    size_t in_used = 0, produced = 0;
    libdeflate_result r = libdeflate_deflate_decompress_ex(d, stored.data(), stored.size(), out.data.get(),
                                                           out.size, &in_used, &produced);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS || produced != out.size) return std::nullopt;
  } else {
    if (stored.size() != out.size) return std::nullopt;
    std::copy(stored.begin(), stored.end(), out.data.get());
  }
  if (libdeflate_crc32(0, out.data.get(), out.size) != crc) return std::nullopt;
  return out;
}

}  // namespace

InflateAhead::InflateAhead(zip_t* za, zip_uint64_t count, Eligible eligible, uint64_t max_entry,
                           uint64_t budget)
    : za_(za), count_(count), eligible_(std::move(eligible)), max_entry_(max_entry), budget_(budget) {
  workers_ = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

InflateAhead::~InflateAhead() {
  for (Pending& p : pending_) {
    if (p.result.valid()) p.result.wait();
  }
}

void InflateAhead::Fill() {
  while (next_ < count_ && pending_.size() < workers_ + 1) {
    zip_stat_t st;
    zip_stat_init(&st);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if (zip_stat_index(za_, next_, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & kNeeded) != kNeeded ||
        (st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE) || st.size > max_entry_ ||
        st.comp_size > max_entry_ || !eligible_(next_, st)) {
      ++next_;
      continue;
    }
    const uint64_t bytes = st.size + st.comp_size;
    if (!pending_.empty() && held_ + bytes > budget_) return;  // after the ones held now
    auto stored = StoredBytes(za_, next_, st.comp_size);
    if (!stored) {
      ++next_;
      continue;
    }
    const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
    const uint64_t size = st.size;
    const uint32_t crc = st.crc;
    held_ += bytes;
    pending_.push_back({next_, bytes,
                        std::async(std::launch::async, [data = std::move(*stored), deflated, size, crc] {
                          return Inflate(data, deflated, size, crc);
                        })});
    ++next_;
  }
}

std::optional<InflatedEntry> InflateAhead::Take(zip_uint64_t index) {
  // Entries the caller passed over (refused, skipped, past a stop) are
  // dropped; one it has not come to yet stays.
  while (!pending_.empty() && pending_.front().index < index) {
    pending_.front().result.wait();
    held_ -= pending_.front().bytes;
    pending_.pop_front();
  }
  if (next_ <= index) next_ = std::max(next_, index);
  Fill();
  if (pending_.empty() || pending_.front().index != index) return std::nullopt;
  std::optional<InflatedEntry> out = pending_.front().result.get();
  held_ -= pending_.front().bytes;
  pending_.pop_front();
  Fill();  // the next ones start while this one is written
  return out;
}

}  // namespace zep
