// The ZIP archive pkzip writes, laid out as a DOS unzip reads it: each
// entry a local header, its data (stored or deflated), no data descriptor
// and no extra fields; then the central directory and its end record, no
// ZIP64. Written front to back through the file layer into one descriptor;
// each local header's CRC and sizes are filled in once its data is written,
// so an entry's data is never held whole.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zep {

struct ZipEntryInfo {
  std::string name;       // the bytes as stored (read as CP437 by a DOS board)
  uint16_t method = 0;    // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint32_t compressed = 0, size = 0;
  uint16_t dos_time = 0, dos_date = 0;
  uint32_t attributes = 0;  // DOS attribute bits
};

// A time as DOS keeps it in local time (2-second steps; before 1980 as
// 1980-01-01 00:00).
void DosTimeOf(time_t t, uint16_t* time, uint16_t* date);

class ZipWriter {
 public:
  explicit ZipWriter(int fd) : fd_(fd) {}
  // Starts an entry: its local header with the CRC and sizes still zero.
  // 0, or the errno of a failed write.
  int Begin(const ZipEntryInfo& e);
  // Its data, as many pieces as it takes.
  int Data(const void* bytes, size_t n);
  // Ends it: the CRC and sizes written into its local header.
  int End(const ZipEntryInfo& e);
  // The central directory and the end record.
  int Finish();
  // Where the next entry would start (the bytes written so far).
  uint64_t Offset() const { return offset_; }
  // Forgets the entry begun: the next one starts at its offset (the caller
  // truncates the file there).
  void Rewind() { offset_ = local_; }
  size_t Entries() const { return entries_.size(); }

 private:
  struct Placed {
    ZipEntryInfo info;
    uint32_t local;
  };
  int fd_;
  uint64_t offset_ = 0;
  uint64_t local_ = 0;  // of the entry begun
  std::vector<Placed> entries_;
};

}  // namespace zep
