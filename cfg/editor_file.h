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
#include <utility>

#include <sys/types.h>

#include "files/dos_file.h"

namespace zep {
struct Context;
}

namespace zep::cfg {

// Between two keys another run may replace the whole file (zepibbs IN takes
// in a site.dat from the hub, npcgen a new ghetto.dat): zepcfg leaves the run
// lock while it waits for a key. Before every read and write the name is
// looked at again, and a file that is no longer the one open is opened anew,
// so the editor shows what is on disk and writes its record into the file
// that is there, never into one that was replaced.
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
  EditorFile(const Context& ctx, DosFile file, size_t record_size);
  // The file open under the name now: opened anew when it was replaced.
  DosFile& File();
  const Context* ctx_;
  DosFile file_;
  size_t size_;
  std::pair<dev_t, ino_t> id_{0, 0};  // the open file's identity
};

// Creates a record file holding the given records (when it is missing).
void CreateRecordFile(const Context& ctx, std::string_view name, std::span<const uint8_t> records);

}  // namespace zep::cfg
