#include "parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace zep {
namespace {

// The raw deflate stream inflated whole by zlib; nullopt-like "?" marks a
// stream zlib refuses or one that does not end where its bytes do.
std::string Inflate(const std::string& stream, size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out(expected + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int ret = inflate(&z, Z_FINISH);
  const bool whole = ret == Z_STREAM_END && z.avail_in == 0;
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return whole ? out : "?";
}

std::string Deflate(const std::string& in, size_t piece, int level) {
  std::string stream;
  size_t at = 0;
  do {
    const size_t n = std::min(piece, in.size() - at);
    const std::string d = DeflatePiece(in.data() + at, n, level, at + n == in.size());
    EXPECT_FALSE(d.empty());
    stream += d;
    at += n;
  } while (at < in.size());
  return stream;
}

// Bytes of several kinds: a run of one byte, text-like records, noise (which
// deflate stores), and the mixtures that end a block at every bit position.
std::string Bytes(const std::string& kind, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    if (kind == "zeros") s[i] = 0;
    if (kind == "records") s[i] = i % 266 < 20 ? static_cast<char>('A' + rng() % 26) : static_cast<char>(i % 7);
    if (kind == "noise") s[i] = static_cast<char>(rng());
    if (kind == "mixed") s[i] = (i / 4096) % 3 == 0 ? static_cast<char>(rng()) : static_cast<char>(i % 13);
  }
  return s;
}

TEST(ParallelDeflate, PiecesLaidEndToEndInflateAsOneStream) {
  for (const char* kind : {"zeros", "records", "noise", "mixed"}) {
    for (int level : {1, 6, 10}) {
      for (unsigned seed = 0; seed < 4; ++seed) {
        SCOPED_TRACE(std::string(kind) + " level " + std::to_string(level) + " seed " + std::to_string(seed));
        // Sizes around the piece boundary, odd pieces so every block end's
        // bit position turns up.
        const size_t piece = 1000 + seed * 337;
        const std::string in = Bytes(kind, piece * 5 + seed * 11, seed);
        EXPECT_TRUE(Inflate(Deflate(in, piece, level), in.size()) == in);
      }
    }
  }
}

TEST(ParallelDeflate, AnEmptyLastPieceEndsTheStream) {
  const std::string in = Bytes("records", 5000, 1);
  std::string stream = DeflatePiece(in.data(), in.size(), 10, false) + DeflatePiece(in.data(), 0, 10, true);
  EXPECT_TRUE(Inflate(stream, in.size()) == in);
}

TEST(ParallelDeflate, PieceSizeDependsOnTheFileAlone) {
  EXPECT_EQ(DeflatePieceSize(0), 256u << 10);
  EXPECT_EQ(DeflatePieceSize(1u << 20), 256u << 10);
  EXPECT_EQ(DeflatePieceSize(2656000), 531200u);
  EXPECT_EQ(DeflatePieceSize(8u << 20), 1u << 20);
  EXPECT_EQ(DeflatePieceSize(1ull << 32), 1u << 20);
}

}  // namespace
}  // namespace zep
