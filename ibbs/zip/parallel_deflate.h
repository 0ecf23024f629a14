// pkzip's deflate, spread over the machine's cores: a file is cut into
// pieces and each piece deflated on a thread of its own with libdeflate.
// A piece is a raw deflate stream that starts afresh (it refers to nothing
// before it); all but the last end with an empty stored block where their
// final block ended, so the pieces laid end to end are one deflate stream
// that any inflate (a DOS board's PKUNZIP too) reads as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zep {

// The pieces a file is cut into while they stay between 256 KiB and 1 MiB
// (pkzip's threads are as many, so such a file takes one round of them).
constexpr size_t kDeflatePiecesPerFile = 5;

// The piece size for a file of `size` bytes: a fifth of it, from 256 KiB
// to 1 MiB. It depends on the file alone, so an archive's bytes do not
// depend on the machine that packed it.
size_t DeflatePieceSize(uint64_t size);

// `n` bytes deflated as one piece at libdeflate's `level` (1 to 12); `last`
// ends the stream. Empty when it cannot be made (out of memory).
std::string DeflatePiece(const char* data, size_t n, int level, bool last);

}  // namespace zep
