// The data-directory path file dpath.dat with any content: its first line
// (ended by LF, a CR before the LF dropped, or by a DOS end-of-file mark, or
// by the end of the file), cut to 255 characters.
#include "files/file_ops.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::GameDir dir;
  dir.Put("dpath.dat", data, size);
  std::string got = zep::ReadDataPath(dir.ctx());

  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string want(text.substr(0, text.find_first_of("\n\x1a")));
  if (!want.empty() && want.back() == '\r') want.pop_back();
  if (want.size() > 255) want.resize(255);
  zep::fuzz::ExpectEq(got, want, "ReadDataPath");
  return 0;
}
