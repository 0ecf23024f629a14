// What the record-editor targets share: an input split into the record
// file and the keys the sysop types, one run of the editor on the in-memory
// game directory, and the checks every record editor must pass:
//
//  - records are only changed in place or appended: the file never shrinks
//    and grows by whole records;
//  - the bytes behind the last whole record (a record cut short) are never
//    shown as a record and stay, unchanged, at the end of the file;
//  - every byte an editor does not set is carried unchanged: in a record of
//    the file the fields the game keeps stay as they were, and at every
//    write, behind the length of a text only the bytes that were there
//    before that write remain;
//  - no other file appears, and the run never ends with the run-time error
//    report (every record the editor reads is there).
//
// Input: byte 0 holds the number of keys (low six bits) and whether the file
// is missing (bit 6); then the keys; then the file. A key byte of 0xC0 and up
// stands for one of the editors' own keys (kCommandKeys), so that the fuzzer
// reaches them often; any other byte is typed as it is.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "host/exit.h"
#include "records/fields.h"
#include "session.h"

namespace zep::fuzz {

inline constexpr std::string_view kCommandKeys = "NPFLJEADS\x1b\r\rYynN0159-\b XQabcdkhm";

struct EditorInput {
  std::string keys;
  std::optional<std::string> file;  // nullopt: no such file
};

inline EditorInput SplitEditorInput(const uint8_t* data, size_t size) {
  EditorInput in;
  if (size == 0) {
    in.file = "";
    return in;
  }
  size_t n = std::min<size_t>(data[0] & 63, size - 1);
  for (size_t i = 1; i <= n; ++i) {
    in.keys += data[i] >= 0xC0 ? kCommandKeys[(data[i] - 0xC0) % kCommandKeys.size()] : static_cast<char>(data[i]);
  }
  if ((data[0] & 64) == 0) in.file = std::string(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  return in;
}

struct EditorRun {
  std::optional<std::string> after;  // the file after the run; nullopt: gone
  std::vector<std::string> names;    // every name in the game directory after the run
  std::string screen;                // what the run showed, when asked for
  bool keys_ran_out = false;         // the editor still waited for a key
  std::vector<MemFileSystem::Change> writes;  // every write to the file, in order
};

// Runs editor with the file under name and the keys typed; the editor sees
// no data directory (its files lie in the game directory).
inline EditorRun RunEditor(MemDir& dir, void (*editor)(cfg::CfgSession&), std::string_view name,
                           const EditorInput& in, const cfg::OverlayResources& overlay = {},
                           bool want_screen = false) {
  if (in.file) {
    dir.Only(name, reinterpret_cast<const uint8_t*>(in.file->data()), in.file->size());
  } else {
    dir.fs().Clear();
  }
  dir.fs().Watch(name);
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd(), .program_dir = {}, .args = {}, .env = {}};
  cfg::CfgSession s{.ctx = ctx, .data_dir = "", .overlay = overlay};
  con.Type(in.keys);
  EditorRun run;
  try {
    editor(s);
  } catch (const KeyScriptEmpty&) {
    run.keys_ran_out = true;
  } catch (const ProgramExit& e) {
    Fail("the editor ended the program", e.report, "");
  }
  run.after = dir.fs().Get(name);
  run.names = dir.fs().Names();
  run.writes = dir.fs().Changes();
  if (want_screen) run.screen = con.AllText();
  return run;
}

// The record layout the checks need: the texts (offset and maximum length)
// and the byte ranges [from, to) the editor never changes in a record it
// found in the file.
// An editor that shows an empty text as a stand-in (words.dat's clue as
// "Nada") puts the stand-in into the record it shows, and an edit or a
// delete writes that record: behind a text the stand-in's characters may
// then stand where an empty text had the old bytes.
struct RecordModel {
  size_t size;
  std::vector<std::pair<size_t, size_t>> texts;
  std::vector<std::pair<size_t, size_t>> kept;
  std::vector<std::pair<size_t, std::string_view>> shown_for_empty;
};

inline std::string StrAt(const uint8_t* r, size_t off, size_t max) {
  size_t n = r[off] <= max ? r[off] : max;
  return std::string(reinterpret_cast<const char*>(r + off + 1), n);
}
inline int32_t I32At(const uint8_t* r, size_t off) {
  return static_cast<int32_t>(static_cast<uint32_t>(r[off]) | (static_cast<uint32_t>(r[off + 1]) << 8) |
                              (static_cast<uint32_t>(r[off + 2]) << 16) | (static_cast<uint32_t>(r[off + 3]) << 24));
}
inline int16_t I16At(const uint8_t* r, size_t off) { return static_cast<int16_t>(r[off] | (r[off + 1] << 8)); }
inline bool Same(const uint8_t* a, const uint8_t* b, size_t from, size_t to) {
  return std::memcmp(a + from, b + from, to - from) == 0;
}

// Behind each text's new length, the bytes that were there before the
// write (with the text's stand-in laid over them when it was empty).
inline void ExpectTextTails(const RecordModel& m, const uint8_t* old, const uint8_t* now, const char* what) {
  for (auto [off, max] : m.texts) {
    size_t len = now[off] <= max ? now[off] : max;
    if (Same(old, now, off + 1 + len, off + 1 + max)) continue;
    bool stand_in = false;
    for (auto [at, text] : m.shown_for_empty) {
      if (at != off || old[off] != 0) continue;
      std::string shown(reinterpret_cast<const char*>(old + off + 1), max);
      shown.replace(0, text.size(), text);
      stand_in = std::memcmp(shown.data() + len, now + off + 1 + len, max - len) == 0;
    }
    if (!stand_in) {
      Fail(what, "a byte behind the text at " + std::to_string(off) + " changed", "the bytes before the write");
    }
  }
}

// For every write of the run and every record that was whole in the file
// before it and that the write changed: fn(the record before the write, the
// record after it). A record written twice is seen at each write, compared
// with what the write before it left.
template <class Fn>
void ForEachRewrite(const RecordModel& m, const EditorRun& run, Fn fn) {
  for (const MemFileSystem::Change& c : run.writes) {
    const size_t whole = std::min(c.before.size(), c.after.size()) / m.size;
    const auto* b = reinterpret_cast<const uint8_t*>(c.before.data());
    const auto* a = reinterpret_cast<const uint8_t*>(c.after.data());
    for (size_t k = 0; k < whole; ++k) {
      if (!Same(b, a, k * m.size, (k + 1) * m.size)) fn(b + k * m.size, a + k * m.size);
    }
  }
}

// The checks common to every record file. existing(old, now) checks a
// record that was in the file, added(now) one the editor appended; both may
// be empty. Records of a file that was missing count as added.
template <class Existing, class Added>
void CheckRecordFile(const RecordModel& m, std::string_view name, const EditorInput& in, const EditorRun& run,
                     Existing existing, Added added) {
  for (const std::string& n : run.names) {
    if (n != name) Fail("a file the editor should not make", n, name);
  }
  if (!run.after) {
    Expect(!in.file.has_value(), "the record file is gone");
    return;
  }
  const std::string before = in.file.value_or("");
  const std::string& after = *run.after;
  const size_t whole = before.size() / m.size;
  const size_t tail = before.size() % m.size;
  if (after.size() < before.size() || (after.size() - before.size()) % m.size != 0) {
    Fail("file size", std::to_string(after.size()), std::to_string(before.size()) + " + whole records");
  }
  ExpectEq(after.substr(after.size() - tail), before.substr(whole * m.size), "the bytes behind the last record");
  const auto* a = reinterpret_cast<const uint8_t*>(after.data());
  const auto* b = reinterpret_cast<const uint8_t*>(before.data());
  for (size_t k = 0; k < (after.size() - tail) / m.size; ++k) {
    const uint8_t* now = a + k * m.size;
    if (k >= whole) {
      added(now);
      continue;
    }
    const uint8_t* old = b + k * m.size;
    for (auto [from, to] : m.kept) {
      if (!Same(old, now, from, to)) Fail("a field the editor keeps changed", std::to_string(from), "unchanged");
    }
    existing(old, now);
  }
}

}  // namespace zep::fuzz
