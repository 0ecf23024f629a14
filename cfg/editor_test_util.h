// Shared set-up of the editor tests: a game directory with a data
// directory, a session over it, record files written and read back.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "files/test_dir.h"
#include "session.h"

namespace zep::cfg {

class EditorTest : public TestDir {
 protected:
  EditorTest() { Mkdir("data"); }

  template <class R>
  static std::string Bytes(const std::vector<R>& records) {
    std::string out;
    for (const auto& r : records) out.append(reinterpret_cast<const char*>(r.data()), R::kSize);
    return out;
  }
  template <class R>
  std::vector<R> Records(const std::string& rel) const {
    const std::string data = Read(rel);
    std::vector<R> out(data.size() / R::kSize);
    for (size_t i = 0; i < out.size(); ++i) {
      std::copy_n(data.begin() + static_cast<long>(i * R::kSize), R::kSize, out[i].bytes.begin());
    }
    return out;
  }

  // The record indices that the screens shown so far named after header,
  // in order ("<header>     [3-9]" gives 3).
  std::vector<int> Shown(const std::string& header) const { return ShownIn(con.AllText(), header); }
  static std::vector<int> ShownIn(const std::string& text, const std::string& header) {
    std::vector<int> out;
    const std::regex re(std::regex_replace(header, std::regex(R"([\[\]\(\)\.\*\?])"), R"(\$&)") + R"(\s*\[(-?\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
      out.push_back(std::stoi((*it)[1]));
    }
    return out;
  }

  // Runs an editor on a console of its own with the keys typed; the text
  // of every screen it showed. Every key must have been read.
  std::string RunKeys(void (*editor)(CfgSession&), const std::string& keys) {
    TestConsole c;
    Context x{.con = c, .clock = clock, .cwd = ctx.cwd, .program_dir = {}, .args = {}, .env = {}};
    CfgSession s{.ctx = x, .data_dir = "data", .overlay = session.overlay};
    c.Type(keys);
    editor(s);
    EXPECT_EQ(c.KeysLeft(), 0u) << "keys not read";
    return c.AllText();
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  bool Saw(const std::string& text) const { return con.AllText().find(text) != std::string::npos; }

  CfgSession session{.ctx = ctx, .data_dir = "data"};
};

}  // namespace zep::cfg
