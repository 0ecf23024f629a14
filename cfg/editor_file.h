// A record file as the editors work on it: record k at k * size, written in
// place or appended. Bytes behind the last whole record (a record cut short)
// are never shown as a record and are carried unchanged: an appended record
// goes in after the last whole one and those bytes move behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "current_file.h"
#include "files/dos_file.h"

namespace zep {
struct Context;
}

namespace zep::cfg {

// Every read and write goes to the file under the name now (current_file.h):
// another run may have replaced it between two keys.
class EditorFile {
 public:
  // An existing file opened for reading and writing; nullopt when it cannot be.
  static std::optional<EditorFile> TryOpen(const Context& ctx, std::string_view name, size_t record_size);
  // The same; a failure ends the program with the run-time error report.
  static EditorFile Open(const Context& ctx, std::string_view name, size_t record_size);

  uint32_t Count();
  // Record k whole; a record that is not there ends the program with the
  // run-time error report.
  void Read(uint32_t k, std::span<uint8_t> record);
  void Write(uint32_t k, std::span<const uint8_t> record);
  // The records from 0 on, read in large blocks, until found says yes: the
  // index of that record.
  std::optional<uint32_t> Find(const std::function<bool(uint32_t, std::span<const uint8_t>)>& found);
  // The record after the last whole one; its index.
  uint32_t Append(std::span<const uint8_t> record);
  void Close() { file_.Close(); }

 private:
  EditorFile(const Context& ctx, DosFile file, size_t record_size)
      : file_(ctx, std::move(file), DosFile::Mode::kReadWrite), size_(record_size) {}
  DosFile& File() { return file_.File(); }
  CurrentFile file_;
  size_t size_;
};

// Creates a record file holding the given records (when it is missing).
void CreateRecordFile(const Context& ctx, std::string_view name, std::span<const uint8_t> records);

}  // namespace zep::cfg
