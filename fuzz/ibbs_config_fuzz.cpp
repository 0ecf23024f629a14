// IBBS.CFG as another board or a careless edit may leave it: lines 1 to 9
// are the nine settings, taken as they stand (a line ends at LF, a CR before
// it dropped, a DOS end-of-file mark ends the text, a missing line reads as
// empty, 255 characters at most), and the four work directories end in a
// separator. The work directories the loader would create are refused by
// the file system here, so nothing outside the game directory is touched.
#include <fcntl.h>

#include <cerrno>

#include "files/file_system.h"
#include "fuzz_support.h"
#include "ibbs/ibbs_config.h"

namespace {

// The real file system for reading; every change is refused.
class ReadOnlyFs final : public zep::RealFileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) return Refuse();
    return RealFileSystem::Open(path, flags, mode);
  }
  int Rename(const std::string&, const std::string&) override { return Refuse(); }
  int Unlink(const std::string&) override { return Refuse(); }
  int Rmdir(const std::string&) override { return Refuse(); }
  int Mkdir(const std::string&, mode_t) override { return Refuse(); }

 private:
  static int Refuse() {
    errno = EACCES;
    return -1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::GameDir dir;
  static ReadOnlyFs fs;
  dir.Put("IBBS.CFG", data, size);
  zep::IbbsConfig cfg;
  {
    zep::ScopedFileSystem only_reads(fs);
    cfg = zep::ReadIbbsConfig(dir.ctx());
  }

  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < 9) {
    size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 255));
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  lines.resize(9);
  auto dir_of = [](std::string s) {
    if (s.empty() || (s.back() != '\\' && s.back() != '/')) s += '/';
    return s;
  };
  zep::fuzz::ExpectEq(cfg.OwnAddress, lines[0], "OwnAddress");
  zep::fuzz::ExpectEq(cfg.ToAddress, lines[1], "ToAddress");
  zep::fuzz::ExpectEq(cfg.DoorName, lines[2], "DoorName");
  zep::fuzz::ExpectEq(cfg.NetmailPath, lines[3], "NetmailPath");
  zep::fuzz::ExpectEq(cfg.IncomingPath, lines[4], "IncomingPath");
  zep::fuzz::ExpectEq(cfg.InfilesDir, dir_of(lines[5]), "InfilesDir");
  zep::fuzz::ExpectEq(cfg.OutfilesDir, dir_of(lines[6]), "OutfilesDir");
  zep::fuzz::ExpectEq(cfg.OutzipDir, dir_of(lines[7]), "OutzipDir");
  zep::fuzz::ExpectEq(cfg.InzipDir, dir_of(lines[8]), "InzipDir");
  zep::fuzz::ExpectEq(cfg.StartDir, dir.ctx().cwd + "/", "StartDir");
  return 0;
}
