// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input as a crash), and a game directory for the
// readers that take a file: in memory (MemDir, the fast one) or on disk.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "host/context.h"
#include "host/test_console.h"
#include "mem_file_system.h"

namespace zep::fuzz {

inline std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

[[noreturn]] inline void Fail(const char* what, std::string_view got, std::string_view want) {
  std::fprintf(stderr, "MODEL MISMATCH: %s\n  got:  \"%s\"\n  want: \"%s\"\n", what,
               Printable(got).c_str(), Printable(want).c_str());
  std::abort();
}

// The model of a text file's lines: up to a DOS end-of-file mark (Ctrl+Z),
// split at LF, a CR before the LF dropped.
inline std::vector<std::string> Lines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return lines;
}

inline void Expect(bool ok, const char* what) {
  if (!ok) Fail(what, "false", "true");
}

inline void ExpectEq(std::string_view got, std::string_view want, const char* what) {
  if (got != want) Fail(what, got, want);
}

inline void ExpectEq(long long got, long long want, const char* what) {
  if (got != want) Fail(what, std::to_string(got), std::to_string(want));
}

// One game directory for the whole run (in /dev/shm when there is one, so
// that a write per input costs little), with a context whose current
// directory it is.
class GameDir {
 public:
  GameDir() : ctx_{con_, clock_, MakeTemp(), {}, {}, {}} {}
  ~GameDir() {
    std::error_code ec;
    std::filesystem::remove_all(ctx_.cwd, ec);
  }
  Context& ctx() { return ctx_; }
  TestConsole& con() { return con_; }
  std::string Path(std::string_view rel) const { return ctx_.cwd + "/" + std::string(rel); }
  // Writes a whole file; aborts if it cannot.
  void Put(std::string_view rel, const uint8_t* data, size_t size) {
    std::string p = Path(rel);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
      std::perror(p.c_str());
      std::abort();
    }
  }

 private:
  static std::string MakeTemp() {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/zep-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return tmpl;
  }

  TestConsole con_;
  VirtualClock clock_;
  Context ctx_;
};

// A game directory in memory: the in-memory file system installed for the
// whole run, its root the current directory of the context.
class MemDir {
 public:
  MemDir() : fs_("/zep-fuzz-game"), installed_(fs_), ctx_{con_, clock_, fs_.root(), {}, {}, {}} {}
  MemFileSystem& fs() { return fs_; }
  Context& ctx() { return ctx_; }
  const std::string& cwd() const { return fs_.root(); }
  std::string Path(std::string_view rel) const { return fs_.root() + "/" + std::string(rel); }
  // Only this file in the directory, holding these bytes. When it is the
  // only file already, only its bytes change (the directory's listing stays
  // as the program keeps it).
  void Only(std::string_view rel, const uint8_t* data, size_t size) {
    const std::vector<std::string> names = fs_.Names();
    if (names.size() != 1 || names[0] != rel) fs_.Clear();
    fs_.Put(rel, std::string_view(reinterpret_cast<const char*>(data), size));
  }

 private:
  MemFileSystem fs_;
  ScopedFileSystem installed_;
  TestConsole con_;
  VirtualClock clock_;
  Context ctx_;
};

}  // namespace zep::fuzz
