#include "parallel_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>

namespace zep {
namespace {

constexpr size_t kSmallestPiece = 256 << 10;
constexpr size_t kLargestPiece = 1 << 20;

// One compressor for each level a thread has used, kept for the thread's
// life: the slow levels' tables are a few MB, and fresh memory costs.
class Compressors {
 public:
  ~Compressors() {
    for (libdeflate_compressor* c : by_level_) {
      if (c != nullptr) libdeflate_free_compressor(c);
    }
  }
  libdeflate_compressor* For(int level) {
    level = std::clamp(level, 1, 12);
    libdeflate_compressor*& c = by_level_[static_cast<size_t>(level)];
    if (c == nullptr) c = libdeflate_alloc_compressor(level);
    return c;
  }

 private:
  std::array<libdeflate_compressor*, 13> by_level_{};
};

thread_local Compressors compressors;

// Where the final block's header begins in a whole raw deflate stream (its
// first bit, BFINAL), and how many bits of its last byte are unused: read
// by walking the stream's blocks with zlib's inflate. False when the
// stream is not one whole stream.
bool FindFinalBlock(const std::string& stream, uint64_t* header_bit, int* unused_bits) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::array<Bytef, 1 << 16> sink;
  uint64_t header = 0;
  int unused = -1;
  int ret = Z_OK;
  for (;;) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    ret = inflate(&z, Z_BLOCK);
    if (ret != Z_OK) break;
    // At a block's end: bit 64 is set when it was the final block; then
    // the low bits say how many bits of the last byte read are left over.
    // Otherwise the next block's header comes next.
    if ((z.data_type & 128) == 0) continue;
    if ((z.data_type & 64) != 0) {
      unused = z.data_type & 7;
    } else {
      header = static_cast<uint64_t>(stream.size() - z.avail_in) * 8 - static_cast<uint64_t>(z.data_type & 7);
    }
  }
  const bool whole = ret == Z_STREAM_END && z.avail_in == 0 && unused >= 0;
  *unused_bits = unused;
  inflateEnd(&z);
  *header_bit = header;
  return whole && header < stream.size() * 8 &&
         (static_cast<unsigned char>(stream[header / 8]) >> (header % 8) & 1) != 0;
}

// Makes a whole stream a piece that others follow: its final block an
// ordinary one, then an empty stored block, which ends on a byte.
bool LeaveOpen(std::string& stream) {
  uint64_t header = 0;
  int unused = 0;
  if (!FindFinalBlock(stream, &header, &unused)) return false;
  stream[header / 8] = static_cast<char>(stream[header / 8] & ~(1 << (header % 8)));
  auto& back = reinterpret_cast<unsigned char&>(stream.back());
  back = static_cast<unsigned char>(back & (0xFF >> unused));  // the unused bits zero
  // The stored block's header is three zero bits: in what is left of the
  // last byte, or in one more; then its padding to the byte, LEN 0, NLEN.
  if (unused < 3) stream += '\0';
  stream.append("\x00\x00\xFF\xFF", 4);
  return true;
}

}  // namespace

size_t DeflatePieceSize(uint64_t size) {
  const uint64_t share = (size + kDeflatePiecesPerFile - 1) / kDeflatePiecesPerFile;
  return static_cast<size_t>(std::clamp<uint64_t>(share, kSmallestPiece, kLargestPiece));
}

std::string DeflatePiece(const char* data, size_t n, int level, bool last) {
  libdeflate_compressor* c = compressors.For(level);
  if (c == nullptr) return {};
  std::string out(libdeflate_deflate_compress_bound(c, n), '\0');
  const size_t made = libdeflate_deflate_compress(c, data, n, out.data(), out.size());
  if (made == 0) return {};
  out.resize(made);
  if (!last && !LeaveOpen(out)) return {};
  return out;
}

}  // namespace zep
