/*
 * Writes the generated game data the benchmarks run on. MakeLeague draws its gangsters from a
 * generator with a fixed seed, so repeated runs with the same arguments get the same files. The
 * player functions use no random numbers: both take who is on line, and under which number, from
 * the record index, so the mail files fit the player file when both get the same record count.
 */
#include "fixtures.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"

namespace zep::bench {
namespace fs = std::filesystem;

std::vector<std::string> MakeLeague(const std::string& game, int boards, int gangsters) {
  fs::create_directories(game + "/data");
  fs::create_directories(game + "/ansi");
  std::mt19937 gen(4711);
  // All draws share one sequence, so adding, dropping or reordering a pick changes the values
  // drawn after it.
  auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  std::ofstream sites(game + "/site.dat", std::ios::binary);
  std::vector<std::string> files;
  std::vector<char> buf;
  for (int b = 0; b < boards; ++b) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(b));
    sites.write(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    files.push_back(game + "/data/ghetto" + std::to_string(b) + ".dat");
    buf.clear();
    for (int g = 0; g < gangsters; ++g) {
      GangsterRecord r;
      uint8_t* p = r.data();
      SetU8(p, GangsterRecord::kInUse, pick(0, 19) != 0);
      // The number runs on across boards: with 1,000 gangsters a board, gangster 5 of board 2 is
      // 2005.
      SetString(p, GangsterRecord::kName, 60, "`2Gangster `%" + std::to_string(b * gangsters + g));
      SetString(p, GangsterRecord::kSex, 6, pick(0, 1) ? "MALE" : "FEMALE");
      SetI32(p, GangsterRecord::kKills1, pick(0, 5000));
      SetI32(p, GangsterRecord::kKills2, pick(0, 5000));
      SetReal48(p, GangsterRecord::kGold, pick(0, 2000000000) / 10.0);
      SetI32(p, GangsterRecord::kPower, pick(1000, 99999));
      SetU8(p, GangsterRecord::kIsBoss, pick(0, 9) == 0);
      SetI32(p, GangsterRecord::kRaceWins, pick(0, 100000));
      SetString(p, GangsterRecord::kNpcTag, 5, pick(0, 3) == 0 ? "NPC" : "");
      buf.insert(buf.end(), p, p + GangsterRecord::kSize);
    }
    std::ofstream(files.back(), std::ios::binary).write(buf.data(), static_cast<std::streamsize>(buf.size()));
  }
  return files;
}

namespace {

bool OnLine(long i) { return i % 50 == 0; }
// Records 0, 50 and 100 get the numbers 1, 2 and 3.
int16_t OnLineNumber(long i) { return static_cast<int16_t>(i / 50 + 1); }

}  // namespace

void MakePlayerFile(const std::string& path, long records, size_t record_size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint8_t> buf;
  const size_t block = 256;
  buf.reserve(record_size * block);
  for (long i = 0; i < records; ++i) {
    size_t at = buf.size();
    buf.resize(at + record_size);
    uint8_t* p = buf.data() + at;
    // The filler covers the whole record, so it must come before the fields set below.
    for (size_t b = 0; b < record_size; ++b) p[b] = static_cast<uint8_t>((b * 13 + static_cast<size_t>(i)) & 0xFF);
    SetU8(p, PlayerRecord::kActive, i % 10 == 9 ? 0 : 1);
    // The others get 10000 to 29999, which the on-line numbers stay below for up to 499,950
    // records.
    SetI16(p, PlayerRecord::kPlayerNo, OnLine(i) ? OnLineNumber(i) : static_cast<int16_t>(10000 + i % 20000));
    SetU8(p, PlayerRecord::kOnNow, OnLine(i) ? 1 : 0);
    if (buf.size() >= record_size * block) {
      out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  // Writes the last, partly filled block.
  out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
}

long MakePlayerFiles(const std::string& data_dir, long records) {
  long made = 0;
  // The step must match OnLine's 50; 1,000 records give 20 files.
  for (long i = 0; i < records; i += 50) {
    const int n = OnLineNumber(i);
    std::ofstream(data_dir + "/" + (n % 2 ? "newp." : "newf.") + std::to_string(n)) << "waiting mail\r\n";
    ++made;
  }
  return made;
}

}  // namespace zep::bench
