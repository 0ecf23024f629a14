#include "editor_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/exit.h"

namespace zep::cfg {

std::optional<EditorFile> EditorFile::TryOpen(const Context& ctx, std::string_view name, size_t record_size) {
  auto f = DosFile::TryOpen(ctx, name, DosFile::Mode::kReadWrite);
  if (!f) return std::nullopt;
  return EditorFile(ctx, std::move(*f), record_size);
}

EditorFile EditorFile::Open(const Context& ctx, std::string_view name, size_t record_size) {
  return EditorFile(ctx, DosFile::Open(ctx, name, DosFile::Mode::kReadWrite), record_size);
}

uint32_t EditorFile::Count() { return static_cast<uint32_t>(File().Size() / size_); }

void EditorFile::Read(uint32_t k, std::span<uint8_t> record) {
  if (File().ReadAt(static_cast<uint64_t>(k) * size_, record.data(), size_) != size_) {
    FailIo("read", File().Name(), EIO);
  }
}

void EditorFile::Write(uint32_t k, std::span<const uint8_t> record) {
  File().WriteAt(static_cast<uint64_t>(k) * size_, record.data(), size_);
}

std::optional<uint32_t> EditorFile::Find(
    const std::function<bool(uint32_t, std::span<const uint8_t>)>& found) {
  const uint32_t count = Count();  // the file under the name now
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, (256 * 1024) / size_));
  std::vector<uint8_t> block;
  for (uint32_t first = 0; first < count; first += per_block) {
    const uint32_t n = std::min(per_block, count - first);
    block.resize(static_cast<size_t>(n) * size_);
    if (File().ReadAt(static_cast<uint64_t>(first) * size_, block.data(), block.size()) != block.size()) {
      FailIo("read", File().Name(), EIO);
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (found(first + i, std::span<const uint8_t>(block.data() + static_cast<size_t>(i) * size_, size_))) {
        return first + i;
      }
    }
  }
  return std::nullopt;
}

uint32_t EditorFile::Append(std::span<const uint8_t> record) {
  const uint64_t size = File().Size();
  const uint32_t k = static_cast<uint32_t>(size / size_);
  const uint64_t at = static_cast<uint64_t>(k) * size_;
  // One write: the record, then the cut-short bytes that were at its place.
  std::vector<uint8_t> out(record.begin(), record.begin() + static_cast<long>(size_));
  out.resize(size_ + (size - at));
  if (size > at && File().ReadAt(at, out.data() + size_, size - at) != size - at) {
    FailIo("read", File().Name(), EIO);
  }
  File().WriteAt(at, out.data(), out.size());
  return k;
}

void CreateRecordFile(const Context& ctx, std::string_view name, std::span<const uint8_t> records) {
  DosFile f = DosFile::Open(ctx, name, DosFile::Mode::kCreate);
  f.Append(records.data(), records.size());
  f.Close();
}

}  // namespace zep::cfg
