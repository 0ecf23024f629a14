// Two readers of what other boards send: a FidoNet address (IBBS.CFG,
// ROUTE.CFG, a site's node number) is exactly zone:net/node or
// zone:net/node.point, decimal digits only, each number 0 to 32767, nothing
// around or inside it; the received file a message's subject names is what
// follows its last '\' or '/', and nothing at all when that is empty, "." or
// "..", or holds a double quote or a control character (below 32, or 127),
// so it never leaves the directory of received files. Input: the text.
#include <optional>

#include "fuzz_support.h"
#include "ibbs/inbound.h"
#include "ibbs/net_address.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

// Digits from pos up to a character that is none; their value, or nullopt
// when there are none or the value is above 32767.
std::optional<int> Number(std::string_view s, size_t& pos) {
  const size_t start = pos;
  long value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    value = std::min<long>(value * 10 + (s[pos] - '0'), 100000);
    ++pos;
  }
  if (pos == start || value > 32767) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<NetAddress> ModelAddress(std::string_view s) {
  size_t pos = 0;
  NetAddress a;
  auto zone = Number(s, pos);
  if (!zone || pos >= s.size() || s[pos++] != ':') return std::nullopt;
  auto net = Number(s, pos);
  if (!net || pos >= s.size() || s[pos++] != '/') return std::nullopt;
  auto node = Number(s, pos);
  if (!node) return std::nullopt;
  a.zone = static_cast<int16_t>(*zone);
  a.net = static_cast<int16_t>(*net);
  a.node = static_cast<int16_t>(*node);
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    auto point = Number(s, pos);
    if (!point) return std::nullopt;
    a.point = static_cast<int16_t>(*point);
  }
  if (pos != s.size()) return std::nullopt;
  return a;
}

std::string Text(const std::optional<NetAddress>& a) {
  if (!a) return "none";
  return std::to_string(a->zone) + ":" + std::to_string(a->net) + "/" + std::to_string(a->node) + "." +
         std::to_string(a->point);
}

std::string ModelReceived(std::string_view subject) {
  size_t start = 0;
  for (size_t i = 0; i < subject.size(); ++i) {
    if (subject[i] == '\\' || subject[i] == '/') start = i + 1;
  }
  const std::string name(subject.substr(start));
  if (name == "." || name == "..") return "";
  for (unsigned char c : name) {
    if (c == '"' || c < 32 || c == 127) return "";
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ExpectEq(Text(ParseNetAddress(text)), Text(ModelAddress(text)), "ParseNetAddress");
  const std::string name = ReceivedFileName(text);
  ExpectEq(name, ModelReceived(text), "ReceivedFileName");
  Expect(name.find_first_of("\\/") == std::string::npos && name != "." && name != "..",
         "a received file stays in its directory");
  return 0;
}
