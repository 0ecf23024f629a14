// ROUTE.CFG as a hub's sysop may leave it: every line (LF ends it, a CR
// before it dropped, a DOS end-of-file mark ends the text, 255 characters at
// most) that is not empty and does not begin with ';' is a route; field 1
// (before the first ';') is the address, field 2 (up to the next ';') the
// archive name, a missing field empty.
#include "fuzz_support.h"
#include "ibbs/outbound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  dir.Only("ROUTE.CFG", data, size);
  auto routes = zep::ReadRoutes(dir.ctx());
  zep::fuzz::Expect(routes.has_value(), "ROUTE.CFG not found");

  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::pair<std::string, std::string>> want;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = line.substr(0, 255);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (line.empty() || line[0] == ';') continue;
    size_t a = line.find(';');
    std::string address = line.substr(0, a);
    std::string name;
    if (a != std::string::npos) name = line.substr(a + 1, line.find(';', a + 1) - (a + 1));
    want.emplace_back(address, name);
  }
  zep::fuzz::ExpectEq(static_cast<long long>(routes->size()), static_cast<long long>(want.size()), "route count");
  for (size_t i = 0; i < want.size(); ++i) {
    zep::fuzz::ExpectEq((*routes)[i].address, want[i].first, "route address");
    zep::fuzz::ExpectEq((*routes)[i].name, want[i].second, "route archive name");
  }
  return 0;
}
