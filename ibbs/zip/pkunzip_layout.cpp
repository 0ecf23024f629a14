#include "pkunzip_layout.h"

#include <algorithm>
#include <string_view>

#include "entry_name.h"

namespace zep {
namespace {

constexpr uint32_t kEndSig = 0x06054b50, kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50,
                   kCentralSig = 0x02014b50, kLocalSig = 0x04034b50, kDescriptorSig = 0x08074b50;
constexpr size_t kEndSize = 22, kLocator64Size = 20, kEnd64Size = 56, kCentralSize = 46,
                 kLocalSize = 30;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kDataDescriptorFlag = 1 << 3;
constexpr uint32_t kMax16 = 0xFFFF, kMax32 = 0xFFFFFFFF;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

// The ZIP64 extended-information field of an extra block, when it has one.
std::string_view Zip64Field(std::string_view extra) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    auto p = reinterpret_cast<const unsigned char*>(extra.data() + at);
    uint16_t id = U16(p), len = U16(p + 2);
    if (at + 4 + len > extra.size()) break;
    if (id == kZip64Extra) return extra.substr(at + 4, len);
    at += 4 + len;
  }
  return {};
}

class Reader {
 public:
  Reader(uint64_t size, const ReadAt& read) : size_(size), read_(read) {}

  ArchiveLayout Run() {
    uint64_t count = 0, cd_offset = 0, cd_size = 0;
    if (!FindEnd(&count, &cd_offset, &cd_size)) return Fail("no central directory");
    if (cd_offset > size_ || cd_size > size_ - cd_offset) {
      return Fail("the central directory lies outside the archive");
    }
    // Each entry takes at least kCentralSize bytes of the directory, so a
    // count beyond what it can hold is a lie.
    if (count > cd_size / kCentralSize) return Fail("the central directory is cut short");
    out_.entries.reserve(static_cast<size_t>(count));
    uint64_t at = cd_offset;
    for (uint64_t i = 0; i < count; ++i) {
      CentralEntry e;
      if (!Central(&at, cd_offset + cd_size, &e)) {
        return Fail("central directory entry " + std::to_string(i + 1) + " is damaged");
      }
      std::string fault = Local(&e);
      if (!fault.empty()) return Fail(ShownName(e.name) + ": " + fault);
      out_.entries.push_back(std::move(e));
    }
    return CheckOverlaps(cd_offset);
  }

 private:
  ArchiveLayout Fail(std::string why) {
    out_.entries.clear();
    out_.fault = std::move(why);
    return std::move(out_);
  }

  bool Get(uint64_t at, void* buf, size_t n) {
    return at <= size_ && n <= size_ - at && read_(at, buf, n);
  }

  // The last end-of-central-directory record within the comment's reach of
  // the end that points at a central directory before it (a comment may hold
  // the signature too), and the ZIP64 one it points to where its fields
  // overflowed.
  bool FindEnd(uint64_t* count, uint64_t* cd_offset, uint64_t* cd_size) {
    if (size_ < kEndSize) return false;
    uint64_t window = std::min<uint64_t>(size_, kEndSize + kMax16);
    std::string tail(static_cast<size_t>(window), '\0');
    if (!Get(size_ - window, tail.data(), tail.size())) return false;
    auto base = reinterpret_cast<const unsigned char*>(tail.data());
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
      const unsigned char* p = base + i;
      if (U32(p) != kEndSig) continue;
      uint64_t end_at = size_ - window + i;
      *count = U16(p + 10);
      *cd_size = U32(p + 12);
      *cd_offset = U32(p + 16);
      if (U16(p + 4) != 0 || U16(p + 6) != 0) continue;  // spread over disks
      if (*count == kMax16 || *cd_size == kMax32 || *cd_offset == kMax32) {
        if (!FindEnd64(end_at, count, cd_offset, cd_size)) continue;
      }
      if (*cd_offset > end_at || *cd_size > end_at - *cd_offset) continue;
      unsigned char sig[4];
      if (*count > 0 && (!Get(*cd_offset, sig, sizeof sig) || U32(sig) != kCentralSig)) continue;
      return true;
    }
    return false;
  }

  bool FindEnd64(uint64_t end_at, uint64_t* count, uint64_t* cd_offset, uint64_t* cd_size) {
    unsigned char loc[kLocator64Size], rec[kEnd64Size];
    if (end_at < kLocator64Size || !Get(end_at - kLocator64Size, loc, sizeof loc) ||
        U32(loc) != kLocator64Sig) {
      return false;
    }
    if (!Get(U64(loc + 8), rec, sizeof rec) || U32(rec) != kEnd64Sig) return false;
    *count = U64(rec + 32);
    *cd_size = U64(rec + 40);
    *cd_offset = U64(rec + 48);
    return true;
  }

  bool Central(uint64_t* at, uint64_t cd_end, CentralEntry* e) {
    unsigned char h[kCentralSize];
    if (*at > cd_end || cd_end - *at < kCentralSize || !Get(*at, h, sizeof h) ||
        U32(h) != kCentralSig) {
      return false;
    }
    uint16_t name_len = U16(h + 28), extra_len = U16(h + 30), comment_len = U16(h + 32);
    uint64_t total = kCentralSize + uint64_t{name_len} + extra_len + comment_len;
    if (cd_end - *at < total) return false;
    std::string var(size_t{name_len} + extra_len, '\0');
    if (!Get(*at + kCentralSize, var.data(), var.size())) return false;
    e->name = var.substr(0, name_len);
    e->crc = U32(h + 16);
    e->compressed = U32(h + 20);
    e->size = U32(h + 24);
    e->offset = U32(h + 42);
    // Fields that overflowed stand in the ZIP64 field, in this order.
    std::string_view z64 = Zip64Field(std::string_view(var).substr(name_len));
    auto p = reinterpret_cast<const unsigned char*>(z64.data());
    size_t used = 0;
    for (uint64_t* field : {&e->size, &e->compressed, &e->offset}) {
      if (*field != kMax32) continue;
      if (used + 8 > z64.size()) return false;
      *field = U64(p + used);
      used += 8;
    }
    *at += total;
    return true;
  }

  // Reads the entry's local header; sets e->end. Empty, or what is wrong.
  std::string Local(CentralEntry* e) {
    unsigned char h[kLocalSize];
    if (!Get(e->offset, h, sizeof h) || U32(h) != kLocalSig) return "no local header where it should be";
    uint16_t flags = U16(h + 6), name_len = U16(h + 26), extra_len = U16(h + 28);
    std::string var(size_t{name_len} + extra_len, '\0');
    if (!Get(e->offset + kLocalSize, var.data(), var.size())) return "the local header is cut short";
    if (std::string_view(var).substr(0, name_len) != e->name) {
      return "its local header names another file";
    }
    // The local header's CRC and sizes are the central directory's; with a
    // data descriptor each may also be left zero (zip -fd gives the size
    // and leaves the CRC and compressed size out).
    uint32_t crc = U32(h + 14);
    uint64_t compressed = U32(h + 18), size = U32(h + 22);
    std::string_view z64 = Zip64Field(std::string_view(var).substr(name_len));
    auto p = reinterpret_cast<const unsigned char*>(z64.data());
    size_t used = 0;
    for (uint64_t* field : {&size, &compressed}) {
      if (*field != kMax32) continue;
      if (used + 8 > z64.size()) return "its local header is damaged";
      *field = U64(p + used);
      used += 8;
    }
    bool later = (flags & kDataDescriptorFlag) != 0;
    auto agrees = [later](uint64_t local, uint64_t central) {
      return local == central || (later && local == 0);
    };
    if (!agrees(crc, e->crc) || !agrees(compressed, e->compressed) || !agrees(size, e->size)) {
      return "its local header and the central directory differ";
    }
    uint64_t data = e->offset + kLocalSize + var.size();
    if (data > size_ || e->compressed > size_ - data) return "its data runs past the end";
    uint64_t end = data + e->compressed;
    if ((flags & kDataDescriptorFlag) != 0) {
      // CRC and the two sizes, 4 bytes each or 8 for the sizes where the
      // local header has a ZIP64 field, after an optional signature.
      bool wide = !z64.empty();
      uint64_t len = wide ? 20 : 12;
      unsigned char sig[4];
      if (Get(end, sig, sizeof sig) && U32(sig) == kDescriptorSig) len += 4;
      if (len > size_ - end) return "its data descriptor runs past the end";
      end += len;
    }
    e->end = end;
    return {};
  }

  ArchiveLayout CheckOverlaps(uint64_t cd_offset) {
    std::vector<const CentralEntry*> by_offset;
    by_offset.reserve(out_.entries.size());
    for (const auto& e : out_.entries) by_offset.push_back(&e);
    std::sort(by_offset.begin(), by_offset.end(),
              [](const CentralEntry* a, const CentralEntry* b) { return a->offset < b->offset; });
    for (size_t i = 0; i < by_offset.size(); ++i) {
      const CentralEntry& e = *by_offset[i];
      if (i + 1 < by_offset.size() && e.end > by_offset[i + 1]->offset) {
        return Fail("overlapping entries (a zip bomb?): " + ShownName(e.name) + " and " +
                    ShownName(by_offset[i + 1]->name));
      }
      if (e.end > cd_offset) {
        return Fail("overlapping entries (a zip bomb?): " + ShownName(e.name) +
                    " and the central directory");
      }
    }
    return std::move(out_);
  }

  uint64_t size_;
  const ReadAt& read_;
  ArchiveLayout out_;
};

}  // namespace

ArchiveLayout ReadArchiveLayout(uint64_t size, const ReadAt& read) { return Reader(size, read).Run(); }

}  // namespace zep
