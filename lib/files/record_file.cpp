/*
 * Serves reads from one block of consecutive records, refilled starting at the record asked for
 * when that lies outside it, and dropped on every append.
 */
#include "record_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zep {
namespace {

constexpr size_t kReadAhead = 1024 * 1024;

}  // namespace

bool RecordFile::Fill(uint64_t k) {
  held_ = 0;
  first_ = k;
  const uint64_t off = k * size_;
  const uint64_t size = file_.Size();
  if (off + size_ > size) return false;
  // At least one, for records larger than the read-ahead; records of 300 bytes give 3495 a block.
  const size_t per_block = std::max<size_t>(1, kReadAhead / size_);
  const uint64_t left = (size - off) / size_;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(per_block, left)) * size_;
  block_.resize(want);
  size_t got = file_.ReadAt(off, block_.data(), want);
  // A short read keeps whole records only: 250 bytes at size 100 hold 2.
  held_ = got / size_;
  return held_ > 0;
}

bool RecordFile::Read(uint64_t k, std::span<uint8_t> record) {
  if (record.size() < size_) throw std::logic_error("record buffer smaller than the record");
  if (k < first_ || k >= first_ + held_) {
    if (!Fill(k)) return false;
  }
  std::memcpy(record.data(), block_.data() + static_cast<size_t>(k - first_) * size_, size_);
  return true;
}

void RecordFile::Append(std::span<const uint8_t> record) {
  // Another length would shift later records off their k * size offsets.
  if (record.size() != size_) throw std::logic_error("record of the wrong size");
  held_ = 0;  // what was read ahead may no longer be the file's
  file_.Append(record.data(), record.size());
}

}  // namespace zep
