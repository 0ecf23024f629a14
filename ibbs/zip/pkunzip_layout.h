// Where the entries of a ZIP archive lie, read from its central directory
// and each entry's local header, before anything is unpacked. An archive
// from another board may be built so that one entry's data holds another
// entry's header (the overlapping form of a zip bomb: a few kilobytes that
// unpack to gigabytes, every entry reusing the same data), or so that the
// central directory and the local headers tell different stories; both are
// refused whole, as Info-ZIP's unzip refuses them.
//
// Entries written with a data descriptor (general-purpose flag bit 3: the
// sizes and CRC follow the data instead of standing in the local header,
// as Info-ZIP's zip -fd and every zip writing to a pipe make them) are laid
// out with their descriptor; the sizes are the central directory's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zep {

// What the central directory says of one entry.
struct CentralEntry {
  std::string name;  // as stored
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t offset = 0;  // of its local header
  uint64_t end = 0;     // where its data (and data descriptor) end
};

struct ArchiveLayout {
  std::vector<CentralEntry> entries;  // in central-directory order
  std::string fault;                  // empty when the layout is sound
};

// Reads n bytes at offset into buf; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buf, size_t n)>;

// The layout of an archive of size bytes. A fault names the first thing
// wrong: no central directory, an entry or header outside the
// archive, a local header that differs from the central entry, or two
// entries (or an entry and the central directory) that overlap.
ArchiveLayout ReadArchiveLayout(uint64_t size, const ReadAt& read);

}  // namespace zep
