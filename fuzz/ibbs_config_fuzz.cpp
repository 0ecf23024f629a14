// IBBS.CFG as another board or a careless edit may leave it: lines 1 to 9
// are the nine settings, taken as they stand (a line ends at LF, a CR before
// it dropped, a DOS end-of-file mark ends the text, a missing line reads as
// empty, 255 characters at most), and the four work directories end in a
// separator. The work directories the loader creates are made in the
// in-memory game directory; nothing outside it can be touched.
#include "fuzz_support.h"
#include "ibbs/ibbs_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  dir.Only("IBBS.CFG", data, size);
  const zep::IbbsConfig cfg = zep::ReadIbbsConfig(dir.ctx());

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
