#include "zip_writer.h"

#include "files/file_system.h"

namespace zep {
namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// PKZIP 2.0's version: what deflate needs; 1.0 for a stored entry.
uint16_t VersionNeeded(uint16_t method) { return method == 8 ? 20 : 10; }

}  // namespace

void DosTimeOf(time_t t, uint16_t* time, uint16_t* date) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

int ZipWriter::Begin(const ZipEntryInfo& e) {
  std::string h;
  Put32(h, kLocalSignature);
  Put16(h, VersionNeeded(e.method));
  Put16(h, 0);  // flags: no encryption, no descriptor, names as their bytes
  Put16(h, e.method);
  Put16(h, e.dos_time);
  Put16(h, e.dos_date);
  Put32(h, 0);  // CRC, compressed and uncompressed size: filled in by End
  Put32(h, 0);
  Put32(h, 0);
  Put16(h, static_cast<uint32_t>(e.name.size()));
  Put16(h, 0);  // no extra field
  h += e.name;
  local_ = offset_;
  int error = WriteFully(fd_, h.data(), h.size(), static_cast<int64_t>(offset_));
  if (error == 0) offset_ += h.size();
  return error;
}

int ZipWriter::Data(const void* bytes, size_t n) {
  int error = WriteFully(fd_, bytes, n, static_cast<int64_t>(offset_));
  if (error == 0) offset_ += n;
  return error;
}

int ZipWriter::End(const ZipEntryInfo& e) {
  std::string f;
  Put32(f, e.crc);
  Put32(f, e.compressed);
  Put32(f, e.size);
  int error = WriteFully(fd_, f.data(), f.size(), static_cast<int64_t>(local_ + 14));
  if (error == 0) entries_.push_back({e, static_cast<uint32_t>(local_)});
  return error;
}

int ZipWriter::Finish() {
  std::string d;
  for (const Placed& p : entries_) {
    const ZipEntryInfo& e = p.info;
    Put32(d, kCentralSignature);
    Put16(d, 20);  // made by: DOS (0), PKZIP 2.0
    Put16(d, VersionNeeded(e.method));
    Put16(d, 0);
    Put16(d, e.method);
    Put16(d, e.dos_time);
    Put16(d, e.dos_date);
    Put32(d, e.crc);
    Put32(d, e.compressed);
    Put32(d, e.size);
    Put16(d, static_cast<uint32_t>(e.name.size()));
    Put16(d, 0);  // extra
    Put16(d, 0);  // comment
    Put16(d, 0);  // disk
    Put16(d, 0);  // internal attributes
    Put32(d, e.attributes);
    Put32(d, p.local);
    d += e.name;
  }
  const auto count = static_cast<uint32_t>(entries_.size());
  const auto directory_size = static_cast<uint32_t>(d.size());
  Put32(d, kEndSignature);
  Put16(d, 0);
  Put16(d, 0);
  Put16(d, count);
  Put16(d, count);
  Put32(d, directory_size);
  Put32(d, static_cast<uint32_t>(offset_));
  Put16(d, 0);  // no comment
  int error = WriteFully(fd_, d.data(), d.size(), static_cast<int64_t>(offset_));
  if (error == 0) offset_ += d.size();
  return error;
}

}  // namespace zep
