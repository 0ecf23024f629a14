#include "inflate_ahead.h"

#include <libdeflate.h>

#include <algorithm>
#include <utility>

namespace zep {
namespace {

// Buffers are allocated in whole steps, so that one kept from an entry
// serves the next of about its size.
constexpr size_t kBlockStep = 64 << 10;
// How many buffers are kept for each entry in flight (its stored bytes and
// its data) and the one being written.
constexpr size_t kKeptPerEntry = 2;

// Each worker's decompressor, kept for the thread's life.
struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d != nullptr) libdeflate_free_decompressor(d);
  }
};
thread_local Decompressor decompressor;

// Reads the stored bytes of entry index as the archive holds them (still
// deflated) into into; false when libzip cannot give them all.
bool ReadStored(zip_t* za, zip_uint64_t index, uint64_t size, ByteBlock& into) {
  zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED);
  if (zf == nullptr) return false;
  uint64_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(zf, into.bytes.get() + got, size - got);
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  zip_fclose(zf);
  return got == size;
}

// Inflates (or takes as they are) the stored_size bytes of stored into
// out; true only when the data is exactly size bytes with that CRC.
bool Inflate(libdeflate_decompressor* d, bool deflated, size_t stored_size, size_t size, uint32_t crc,
             ByteBlock& stored, ByteBlock& out) {
  if (deflated) {
    if (d == nullptr) return false;
    size_t in_used = 0, produced = 0;
    libdeflate_result r = libdeflate_deflate_decompress_ex(d, stored.bytes.get(), stored_size, out.bytes.get(),
                                                           size, &in_used, &produced);
    if (r != LIBDEFLATE_SUCCESS || produced != size) return false;
  } else {
    if (stored_size != size) return false;
    std::swap(stored, out);  // the stored bytes are the data
  }
  return libdeflate_crc32(0, out.bytes.get(), size) == crc;
}

}  // namespace

InflateAhead::InflateAhead(zip_t* za, zip_uint64_t count, Eligible eligible, uint64_t max_entry,
                           uint64_t budget, size_t in_flight)
    : za_(za),
      count_(count),
      eligible_(std::move(eligible)),
      max_entry_(max_entry),
      budget_(budget),
      in_flight_(std::max<size_t>(in_flight, 1)),
      pool_(in_flight_) {}

InflateAhead::~InflateAhead() = default;  // the pool ends after the entries queued

ByteBlock InflateAhead::Block(size_t n) {
  n = std::max<size_t>((n + kBlockStep - 1) / kBlockStep * kBlockStep, kBlockStep);
  auto fit = kept_.end();
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->capacity >= n && (fit == kept_.end() || it->capacity < fit->capacity)) fit = it;
  }
  if (fit != kept_.end()) {
    ByteBlock block = std::move(*fit);
    kept_.erase(fit);
    kept_bytes_ -= block.capacity;
    return block;
  }
  // None large enough: the smallest kept ones go first to stay within the
  // budget.
  std::sort(kept_.begin(), kept_.end(), [](const ByteBlock& a, const ByteBlock& b) { return a.capacity > b.capacity; });
  while (!kept_.empty() && pending_bytes_ + kept_bytes_ + n > budget_) {
    kept_bytes_ -= kept_.back().capacity;
    kept_.pop_back();
  }
  return {std::unique_ptr<char[]>(new char[n]), n};
}

void InflateAhead::Keep(ByteBlock&& block) {
  if (block.bytes == nullptr) return;
  kept_bytes_ += block.capacity;
  kept_.push_back(std::move(block));
  // Beyond what the entries in flight use, or the budget, the first kept go.
  while (!kept_.empty() &&
         (kept_.size() > kKeptPerEntry * (in_flight_ + 1) || pending_bytes_ + kept_bytes_ > budget_)) {
    kept_bytes_ -= kept_.front().capacity;
    kept_.erase(kept_.begin());
  }
}

void InflateAhead::Fill() {
  while (next_ < count_ && pending_.size() < in_flight_) {
    zip_stat_t st;
    zip_stat_init(&st);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if (zip_stat_index(za_, next_, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & kNeeded) != kNeeded ||
        (st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE) || st.size > max_entry_ ||
        st.comp_size > max_entry_ || !eligible_(next_, st)) {
      ++next_;
      continue;
    }
    if (!pending_.empty() && pending_bytes_ + st.size + st.comp_size > budget_) return;  // after the ones held now
    const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
    ByteBlock out = deflated ? Block(static_cast<size_t>(st.size)) : ByteBlock{};
    ByteBlock stored = Block(static_cast<size_t>(st.comp_size));
    if (!ReadStored(za_, next_, st.comp_size, stored)) {
      Keep(std::move(out));
      Keep(std::move(stored));
      ++next_;
      continue;
    }
    const uint64_t bytes = out.capacity + stored.capacity;
    pending_bytes_ += bytes;
    const auto stored_size = static_cast<size_t>(st.comp_size);
    const auto size = static_cast<size_t>(st.size);
    const uint32_t crc = st.crc;
    pending_.push_back({next_, bytes,
                        pool_.Run([stored = std::move(stored), out = std::move(out), deflated, stored_size, size,
                                   crc]() mutable {
                          Done done;
                          done.size = size;
                          done.ok = Inflate(decompressor.d, deflated, stored_size, size, crc, stored, out);
                          done.stored = std::move(stored);
                          done.out = std::move(out);
                          return done;
                        })});
    ++next_;
  }
}

InflateAhead::Done InflateAhead::Finish() {
  Done done = pending_.front().result.get();
  pending_bytes_ -= pending_.front().bytes;
  pending_.pop_front();
  Keep(std::move(done.stored));
  return done;
}

std::optional<InflatedEntry> InflateAhead::Take(zip_uint64_t index) {
  // Entries the caller passed over (refused, skipped, past a stop) are
  // dropped; one it has not come to yet stays.
  while (!pending_.empty() && pending_.front().index < index) Keep(Finish().out);
  if (next_ <= index) next_ = index;
  Fill();
  if (pending_.empty() || pending_.front().index != index) return std::nullopt;
  Done done = Finish();
  std::optional<InflatedEntry> out;
  if (done.ok) {
    out = InflatedEntry{std::move(done.out), done.size};
  } else {
    Keep(std::move(done.out));
  }
  Fill();  // the next ones start while this one is written
  return out;
}

void InflateAhead::GiveBack(InflatedEntry&& entry) { Keep(std::move(entry.block)); }

}  // namespace zep
