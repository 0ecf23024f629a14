// Fixtures for zepcfg's tests: a game directory as the current directory, a
// program directory holding the shipped overlay, and a session on both.
#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "files/test_dir.h"
#include "host/test_console.h"
#include "overlay.h"
#include "records/player_record.h"
#include "session.h"

namespace zep::cfg {

inline std::string ShippedOverlay() {
  std::ifstream in(ZEP_CFG_OVERLAY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What another run does while zepcfg waits for a key: `then` runs when the
// console's key wait number `at` (from 1) starts.
struct AtKeyWait final : Console::KeyWaits {
  AtKeyWait(int at_wait, std::function<void()> action) : at(at_wait), then(std::move(action)) {}
  void Starts() override {
    if (++waits == at) then();
  }
  void Ends() override {}
  int at;
  std::function<void()> then;
  int waits = 0;
};

// How many key waits ended with zepcfg taking its run lock back.
struct CountedKeyWaits final : Console::KeyWaits {
  void Starts() override {}
  void Ends() override { ++ends; }
  int ends = 0;
};

class CfgDir : public TestDir {
 protected:
  // The program directory lies beside the game directory, so that a game
  // directory starts empty but for data/.
  CfgDir() {
    ctx.program_dir = ctx.cwd + "-prog";
    std::filesystem::create_directories(ctx.program_dir);
    WriteProgramFile("zepcfg.ovr", ShippedOverlay());
    ParseOverlay(ShippedOverlay(), &session.overlay);
    Mkdir("data");
    session.data_dir = P("data");
  }

  ~CfgDir() override {
    std::error_code ec;
    std::filesystem::permissions(ctx.program_dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(ctx.program_dir, ec);
  }

  std::string Prog(const std::string& name) const { return ctx.program_dir + "/" + name; }
  void WriteProgramFile(const std::string& name, const std::string& data) {
    std::ofstream(Prog(name), std::ios::binary) << data;
  }

  // Runs a step until it returns or the scripted keys run out (the screen
  // then shows what the step had drawn when it waited for the next key).
  template <typename Step>
  bool RunUntilKeysEnd(Step step) {
    try {
      step();
    } catch (const KeyScriptEmpty&) {
      return false;
    }
    return true;
  }

  // The characters of row `row` from column `col` on, `n` of them.
  std::string Cells(int col, int row, size_t n) const {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>(con.At(col + static_cast<int>(i), row).ch);
    return out;
  }
  uint8_t AttrAt(int col, int row) const { return con.At(col, row).attr; }

  CfgSession session{.ctx = ctx};
};

// A player record filled with a recognisable pattern, with the named fields.
inline std::string Player(uint8_t seed, uint8_t active, const std::string& name, uint8_t on_now = 0) {
  PlayerRecord r;
  for (size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<uint8_t>((i * 13 + seed * 7 + 1) & 0xFF);
  r.SetName(name);
  r.SetActive(active);
  r.SetOnNow(on_now);
  return std::string(reinterpret_cast<const char*>(r.data()), r.bytes.size());
}

// A game directory for the screens over users.dat: Users(n) writes n
// players P0, P1... (even ones live, every third one on line).
class PlayerEntryDir : public CfgDir {
 protected:
  template <typename Step>
  bool Run(Step step) {
    return RunUntilKeysEnd([&] { step(session); });
  }
  void Users(int n) {
    std::string all;
    for (int i = 0; i < n; ++i)
      all += Player(static_cast<uint8_t>(i), i % 2 == 0 ? 1 : 0, "P" + std::to_string(i), i % 3 == 0 ? 1 : 0);
    Write("data/users.dat", all);
  }
};

}  // namespace zep::cfg
