// A file of fixed-size records without header: record k starts at
// k * size; the count is the file size divided by the size, rounded down.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dos_file.h"

namespace zep {

class RecordFile {
 public:
  RecordFile(DosFile file, size_t record_size) : file_(std::move(file)), size_(record_size) {}

  // 64-bit: a file of more than 2^32 records is counted right.
  uint64_t Count() { return file_.Size() / size_; }
  // Reads record k whole; false when the file has no whole record k.
  // Records are read ahead in blocks, so a pass in order costs few calls.
  bool Read(uint64_t k, std::span<uint8_t> record);
  void Append(std::span<const uint8_t> record);  // record.size() == record_size
  DosFile& File() { return file_; }

 private:
  bool Fill(uint64_t k);

  DosFile file_;
  size_t size_;
  std::vector<uint8_t> block_;  // whole records first_ .. first_ + held_ - 1
  uint64_t first_ = 0;
  uint64_t held_ = 0;
};

}  // namespace zep
