#include "editor_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/exit.h"

namespace zep::cfg {

namespace {

std::pair<dev_t, ino_t> IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

EditorFile::EditorFile(const Context& ctx, DosFile file, size_t record_size)
    : ctx_(&ctx), file_(std::move(file)), size_(record_size), id_(IdentityOf(file_.Path())) {}

std::optional<EditorFile> EditorFile::TryOpen(const Context& ctx, std::string_view name, size_t record_size) {
  auto f = DosFile::TryOpen(ctx, name, DosFile::Mode::kReadWrite);
  if (!f) return std::nullopt;
  return EditorFile(ctx, std::move(*f), record_size);
}

EditorFile EditorFile::Open(const Context& ctx, std::string_view name, size_t record_size) {
  return EditorFile(ctx, DosFile::Open(ctx, name, DosFile::Mode::kReadWrite), record_size);
}

DosFile& EditorFile::File() {
  if (!file_.IsOpen()) return file_;
  const auto now = IdentityOf(file_.Path());
  // Gone (being replaced this moment) or the same file: keep the one open.
  if (now == std::pair<dev_t, ino_t>{0, 0} || now == id_) return file_;
  if (auto anew = DosFile::TryOpen(*ctx_, file_.Name(), DosFile::Mode::kReadWrite)) {
    file_.Discard();  // records are written in place, nothing waits in a buffer
    file_ = std::move(*anew);
    id_ = IdentityOf(file_.Path());
  }
  return file_;
}

uint32_t EditorFile::Count() { return static_cast<uint32_t>(File().Size() / size_); }

void EditorFile::Read(uint32_t k, std::span<uint8_t> record) {
  if (File().ReadAt(static_cast<uint64_t>(k) * size_, record.data(), size_) != size_) {
    FailIo("read", file_.Name(), EIO);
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
    if (file_.ReadAt(static_cast<uint64_t>(first) * size_, block.data(), block.size()) != block.size()) {
      FailIo("read", file_.Name(), EIO);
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
  if (size > at && file_.ReadAt(at, out.data() + size_, size - at) != size - at) {
    FailIo("read", file_.Name(), EIO);
  }
  file_.WriteAt(at, out.data(), out.size());
  return k;
}

void CreateRecordFile(const Context& ctx, std::string_view name, std::span<const uint8_t> records) {
  DosFile f = DosFile::Open(ctx, name, DosFile::Mode::kCreate);
  f.Append(records.data(), records.size());
  f.Close();
}

}  // namespace zep::cfg
