// The path files (dpath.dat, bapath.dat, apath.dat...) with any content:
// both readers, the one of the data directory and zepcfg's, give the first
// line (ended by LF, a CR before the LF dropped, or by a DOS end-of-file
// mark, or by the end of the file), cut to 255 characters.
#include "files/file_ops.h"
#include "fuzz_support.h"
#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string want(text.substr(0, text.find_first_of("\n\x1a")));
  if (!want.empty() && want.back() == '\r') want.pop_back();
  if (want.size() > 255) want.resize(255);

  dir.Only("dpath.dat", data, size);
  zep::fuzz::ExpectEq(zep::ReadDataPath(dir.ctx()), want, "ReadDataPath");
  dir.Only("BAPATH.DAT", data, size);
  auto got = zep::cfg::ReadPathFile(dir.ctx(), "bapath.dat");
  zep::fuzz::Expect(got.has_value(), "the path file is there");
  zep::fuzz::ExpectEq(*got, want, "ReadPathFile");
  return 0;
}
