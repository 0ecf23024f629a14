#include "record_file.h"

#include <stdexcept>

namespace zep {

bool RecordFile::Read(uint32_t k, std::span<uint8_t> record) {
  if (record.size() < size_) throw std::logic_error("record buffer smaller than the record");
  uint64_t off = static_cast<uint64_t>(k) * size_;
  if (off + size_ > file_.Size()) return false;
  return file_.ReadAt(off, record.data(), size_) == size_;
}

void RecordFile::Append(std::span<const uint8_t> record) {
  if (record.size() != size_) throw std::logic_error("record of the wrong size");
  file_.Append(record.data(), record.size());
}

}  // namespace zep
