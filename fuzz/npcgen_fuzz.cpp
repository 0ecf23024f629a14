// npcgen on any name, weapon and phrase lists, with the random draws taken
// from the input. The lists are read as text lines (LF ends one, a CR before
// it dropped, a DOS end-of-file mark ends the text): the first 137 names cut
// to 35 characters, the first 54 weapons and phrases cut to 45 and 60.
// Afterwards data/ghetto.dat holds exactly 137 records of 2656 bytes; record
// j is in use (offset 0), named name j (1), tagged "NPC" (560), with the
// weapon (89, cut to 30) and the phrase (503, cut to 50) of its pick, Sex
// (72) "MALE" for a pick of 1 to 26 and "FEMALE" above, its level (165) and
// 500 times it in the int16 fields at 566 and 568, its power at 574 and 570,
// its gold (real48 at 155) and stones (161) as drawn, Kills1 (81) 20, Kills2
// (85) 89, IsBoss (502) and RaceWins (556) 0, Armour (120) "`9Protector" and
// Label (446) "`7Vuvav", and zeros behind every text. A missing list ends
// the run with exit code 2 and a list too short for the gangsters with 1;
// then no gangster is written and an existing ghetto.dat stays as it was
// (a missing one is made empty). Input: byte 0 bit 0: a ghetto.dat of
// players exists; bits 1 to 3: names.txt, weapons.txt, phrases.txt missing;
// bytes 1 to 4 seed the draws; then the three lists, each ended by a byte
// 0xFF.
#include "host/exit.h"
#include "npc/npcgen.h"
#include "users_fuzz.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

std::vector<std::string> ListOf(std::string_view text, size_t lines, size_t max_len) {
  std::vector<std::string> list = Lines(text);
  if (list.size() > lines) list.resize(lines);
  for (std::string& l : list) l = l.substr(0, max_len);
  return list;
}

void ExpectText(const std::string& r, size_t off, size_t max, std::string_view want, const char* what) {
  const auto len = static_cast<uint8_t>(r[off]);
  if (len > max) Fail(what, std::to_string(len), "a length up to " + std::to_string(max));
  ExpectEq(std::string_view(r).substr(off + 1, len), want, what);
  for (size_t i = off + 1 + len; i <= off + max; ++i) {
    if (r[i] != 0) Fail(what, "a byte behind the text is not 0", "0");
  }
}

int32_t I32(const std::string& r, size_t off) { return static_cast<int32_t>(U32At(r, off)); }
int I16(const std::string& r, size_t off) {
  return static_cast<int16_t>(static_cast<uint8_t>(r[off]) | (static_cast<uint8_t>(r[off + 1]) << 8));
}

// real48 of a whole number from 1 to 2^31 - 1.
std::string Real48(uint32_t v) {
  int top = 31;
  while ((v >> top) == 0) --top;
  const uint64_t fraction = (static_cast<uint64_t>(v) - (uint64_t{1} << top)) << (39 - top);
  std::string r(6, '\0');
  r[0] = static_cast<char>(129 + top);
  for (int i = 0; i < 5; ++i) r[1 + i] = static_cast<char>(fraction >> (8 * i));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  MemFileSystem& fs = dir.fs();
  fs.Clear();
  if (fs.Mkdir(dir.Path("data"), 0755) != 0) std::abort();
  const uint8_t flags = size > 0 ? data[0] : 0;
  uint32_t seed = 0;
  for (size_t i = 1; i < 5 && i < size; ++i) seed = (seed << 8) | data[i];
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  rest.remove_prefix(std::min<size_t>(5, size));
  std::string lists[3];
  for (std::string& l : lists) {
    const size_t end = rest.find('\xff');
    l = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const char* const kLists[] = {"names.txt", "weapons.txt", "phrases.txt"};
  for (int k = 0; k < 3; ++k) {
    if ((flags & (2 << k)) == 0) fs.Put(kLists[k], lists[k]);
  }
  if (flags & 1) fs.Put("data/ghetto.dat", "the players' gangsters");
  const Files before = Snapshot(dir);

  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd()};
  std::vector<int32_t> draws;
  uint32_t x = seed | 1;
  auto draw = [&](int32_t lo, int32_t hi) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const int32_t v = lo + static_cast<int32_t>(x % static_cast<uint32_t>(hi - lo + 1));
    draws.push_back(v);
    return v;
  };
  int code = 0;
  try {
    code = NpcgenWith(ctx, draw);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  const Files after = Snapshot(dir);

  const std::vector<std::string> names = ListOf(lists[0], 137, 35);
  const std::vector<std::string> weapons = ListOf(lists[1], 54, 45);
  const std::vector<std::string> phrases = ListOf(lists[2], 54, 60);
  int want_code = 0;
  for (int k = 0; k < 3 && want_code == 0; ++k) {
    const size_t needed = k == 0 ? 137 : 53;
    const size_t got = k == 0 ? names.size() : k == 1 ? weapons.size() : phrases.size();
    if (flags & (2 << k)) {
      want_code = 2;
    } else if (got < needed) {
      want_code = 1;
    }
  }
  ExpectEq(code, want_code, "exit code");
  if (want_code != 0) {
    Files want = before;
    if (!want.count("data/ghetto.dat")) want["data/ghetto.dat"] = "";
    ExpectFiles(after, want, "a list missing or too short: no gangster written");
    return 0;
  }

  Files want = before;
  want["data/ghetto.dat"] = after.count("data/ghetto.dat") ? after.at("data/ghetto.dat") : "";
  ExpectFiles(after, want, "only ghetto.dat changes");
  const std::string& ghetto = want["data/ghetto.dat"];
  ExpectEq(static_cast<long long>(ghetto.size()), 137LL * 2656, "ghetto.dat holds 137 gangsters");
  ExpectEq(static_cast<long long>(draws.size()), 137LL * 5, "five draws a gangster");
  for (size_t j = 0; j < 137; ++j) {
    const std::string r = ghetto.substr(j * 2656, 2656);
    const int32_t level = draws[5 * j], power = draws[5 * j + 1], pick = draws[5 * j + 2];
    const int32_t gold = draws[5 * j + 3], stones = draws[5 * j + 4];
    if (level < 1 || level > 3 || power < 1000 || power > 1299 || pick < 1 || pick > 53 || gold < 30000 ||
        gold > 49999 || stones < 10 || stones > 33) {
      Fail("a draw outside its range", std::to_string(j), "");
    }
    ExpectEq(static_cast<uint8_t>(r[0]), 1, "InUse");
    ExpectText(r, 1, 60, names[j], "Name");
    ExpectText(r, 72, 6, pick <= 26 ? "MALE" : "FEMALE", "Sex");
    ExpectEq(I32(r, 81), 20, "Kills1");
    ExpectEq(I32(r, 85), 89, "Kills2");
    ExpectText(r, 89, 30, weapons[static_cast<size_t>(pick - 1)].substr(0, 30), "Weapon");
    ExpectText(r, 120, 30, "`9Protector", "Armour");
    ExpectEq(r.substr(155, 6), Real48(static_cast<uint32_t>(gold)), "Gold");
    ExpectEq(I32(r, 161), stones, "Stones");
    ExpectEq(static_cast<uint8_t>(r[165]), level, "Level");
    ExpectText(r, 446, 40, "`7Vuvav", "Label");
    ExpectEq(static_cast<uint8_t>(r[502]), 0, "IsBoss");
    ExpectText(r, 503, 50, phrases[static_cast<size_t>(pick - 1)].substr(0, 50), "Phrase");
    ExpectEq(I32(r, 556), 0, "RaceWins");
    ExpectText(r, 560, 5, "NPC", "NpcTag");
    ExpectEq(I16(r, 566), 500 * level, "the int16 at 566");
    ExpectEq(I16(r, 568), 500 * level, "the int16 at 568");
    ExpectEq(I32(r, 570), power, "the int32 at 570");
    ExpectEq(I32(r, 574), power, "Power");
  }
  return 0;
}
