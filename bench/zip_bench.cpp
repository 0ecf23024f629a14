// The archivers on three sets (see main; the first a board's outgoing set, users0.dat and
// ghetto0.dat of 1,000 records each, site.dat of 20 boards), each packed and
// unpacked as a whole process: our pkzip and pkunzip against Info-ZIP's
// `zip -9` and `unzip` in the same rounds. Reports the median times, the
// archive sizes and their ratios. pkzip and pkunzip put what they wrote on
// the disk before they report success (zepibbs then empties the outgoing
// directory or deletes the archive); Info-ZIP does not, so each is also
// set beside Info-ZIP followed by `sync` of the same files, the like-for-like
// figure.
//
// pkzip and pkunzip are the built ones beside it (or in $ZEP_BIN_DIR).
//
//   bin/zip_bench [directory] [boards]   (ZEP_BENCH_ROUNDS rounds, 21 by default;
//                                         a quarter of them for the large sets)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"

namespace {

namespace fs = std::filesystem;

long g_peak_kb = 0;  // the largest peak resident size of the last Timed

// Runs a program (looked up on PATH) with its output thrown away; its
// wall-clock time in seconds, negative when it failed. Its peak resident
// size goes to g_peak_kb.
double Timed(const std::vector<std::string>& argv) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  g_peak_kb = ru.ru_maxrss;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -s;
}

const char* const kFirst[] = {"Vito", "Rosa", "Sal", "Dot", "Mack", "Ida", "Lou", "Vera",
                              "Tony", "Gina", "Rocco", "Lena", "Nico", "Tess", "Bruno", "Mae"};
const char* const kLast[] = {"Steel", "Vex", "Marlowe", "Knuckles", "Lupo", "Brick", "Spade",
                             "Gold", "Razor", "Moon", "Fink", "Crow"};

// The moduli are the lengths of kFirst and kLast and must change with them: too large a modulus
// reads past the table, too small a one leaves names unused.
std::string Name(std::mt19937& rng) {
  return std::string(kFirst[rng() % 16]) + " " + kLast[rng() % 12];
}

// Player records as a board's game leaves them: a name, a few dozen numbers
// in use, the rest zero.
std::string Players(std::mt19937& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> r(zep::PlayerRecord::kSize, 0);
    zep::SetString(r.data(), zep::PlayerRecord::kName, 30, Name(rng));
    r[zep::PlayerRecord::kActive] = 1;
    zep::SetI16(r.data(), zep::PlayerRecord::kPlayerNo, static_cast<int16_t>(i));
    // Sixty four-byte numbers land at offsets 40 to 3039, unaligned and possibly on top of each
    // other, so a record needs at least 3,043 bytes.
    for (int k = 0; k < 60; ++k) {
      size_t at = 40 + (rng() % 3000);
      zep::SetI32(r.data(), at, static_cast<int32_t>(rng() % 100000));
    }
    // Set after the scattered numbers, so none of them can overwrite it. The value runs in tenths
    // from 0 to 999999.9; a draw of 1234567 gives 123456.7.
    zep::SetReal48(r.data(), zep::PlayerRecord::kRepairReal, (rng() % 10000000) / 10.0);
    out.append(r.begin(), r.end());
  }
  return out;
}

// The fields draw from rng in the order written here, so moving a line or adding a draw changes
// the bytes of the records that follow and with them the archive sizes.
std::string Gangsters(std::mt19937& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    zep::GangsterRecord g;
    uint8_t* p = g.data();
    zep::SetU8(p, zep::GangsterRecord::kInUse, 1);
    zep::SetString(p, zep::GangsterRecord::kName, 60, Name(rng));
    zep::SetString(p, zep::GangsterRecord::kSex, 6, rng() % 2 ? "MALE" : "FEMALE");
    zep::SetI32(p, zep::GangsterRecord::kKills1, static_cast<int32_t>(rng() % 5000));
    zep::SetString(p, zep::GangsterRecord::kWeapon, 30, rng() % 2 ? "Tommy Gun" : "Brass Knuckles");
    zep::SetString(p, zep::GangsterRecord::kArmour, 30, "Pinstripe Vest");
    // Most sevenths have no finite binary form, so the low bytes of the real vary from record to
    // record instead of being zero.
    zep::SetReal48(p, zep::GangsterRecord::kGold, (rng() % 100000000) / 7.0);
    zep::SetI32(p, zep::GangsterRecord::kStones, static_cast<int32_t>(rng() % 900));
    zep::SetU8(p, zep::GangsterRecord::kLevel, static_cast<uint8_t>(1 + rng() % 99));
    zep::SetString(p, zep::GangsterRecord::kPhrase, 50, "You'll sleep with the fishes!");
    zep::SetI32(p, zep::GangsterRecord::kRaceWins, static_cast<int32_t>(rng() % 300));
    zep::SetI32(p, zep::GangsterRecord::kPower, static_cast<int32_t>(rng() % 20000));
    out.append(reinterpret_cast<const char*>(p), zep::GangsterRecord::kSize);
  }
  return out;
}

// Draws no random numbers: the boards differ only by their index, which makes this the most
// repetitive of the three files.
std::string Sites(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    zep::SiteRecord s;
    s.SetBbsName("Board number " + std::to_string(i));
    s.SetLocation("Somewhere, USA");
    s.SetNodeNumber("66:100/" + std::to_string(i));
    s.SetSysopName("Sysop " + std::to_string(i));
    s.SetInUse(1);
    out.append(reinterpret_cast<const char*>(s.data()), zep::SiteRecord::kSize);
  }
  return out;
}

// The temporary stream is closed at the end of the statement, so the bytes have left its buffer
// before main asks for the file's size.
void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Sorts its own copy, so the caller's list keeps its order. Of 21 values it takes index 10, the
// middle one; of an even number, the upper of the two middle ones. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The min, median and max of a[i] / b[i], round by round.
std::string Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  std::sort(r.begin(), r.end());
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f / %.3f / %.3f", r.front(), r[r.size() / 2], r.back());
  return buf;
}

// One set of files (the files of root/outfiles) packed and unpacked by both
// in the same rounds; false when a run failed or a file did not come back.
bool RunSet(const char* title, const fs::path& root, int rounds) {
  fs::path bin = std::getenv("ZEP_BIN_DIR") ? fs::path(std::getenv("ZEP_BIN_DIR"))
                                            : fs::canonical("/proc/self/exe").parent_path();
  std::string pkzip = (bin / "pkzip").string(), pkunzip = (bin / "pkunzip").string();
  uintmax_t input = 0;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(root / "outfiles")) {
    input += fs::file_size(e.path());
    files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());

  const fs::path ours = root / "ours.ZIP", theirs = root / "theirs.zip";
  std::vector<std::string> zip_argv = {"zip", "-9", "-q", "-j", theirs.string()};
  zip_argv.insert(zip_argv.end(), files.begin(), files.end());

  std::vector<double> pack_ours, pack_theirs, unpack_ours, unpack_theirs, pack_synced, unpack_synced;
  long peak_pack = 0, peak_unpack = 0, peak_zip = 0, peak_unzip = 0;
  std::vector<std::string> unpacked;
  for (const auto& f : files) unpacked.push_back((root / "in-theirs" / fs::path(f).filename()).string());
  unpacked.push_back((root / "in-theirs").string());
  bool failed = false;
  auto keep = [&](std::vector<double>& v, double s) {
    if (s < 0) failed = true;
    v.push_back(std::abs(s));
  };
  auto settle = [&] { Timed({"sync", "-f", root.string()}); };  // no write-back inside the next run
  for (int r = 0; r < rounds; ++r) {
    // Alternate which goes first, so that neither always meets a warm cache.
    for (int turn = 0; turn < 2; ++turn) {
      settle();
      if ((turn == 0) == (r % 2 == 0)) {
        fs::remove(ours);
        keep(pack_ours, Timed({pkzip, "-EX", (root / "ours").string(), (root / "outfiles/*.*").string()}));
        peak_pack = std::max(peak_pack, g_peak_kb);
      } else {
        fs::remove(theirs);
        double zip_s = Timed(zip_argv);
        peak_zip = std::max(peak_zip, g_peak_kb);
        keep(pack_theirs, zip_s);
        keep(pack_synced, std::abs(zip_s) + Timed({"sync", theirs.string(), root.string()}));
      }
    }
    for (int turn = 0; turn < 2; ++turn) {
      settle();
      if ((turn == 0) == (r % 2 == 0)) {
        fs::remove_all(root / "in-ours");
        fs::create_directories(root / "in-ours");
        keep(unpack_ours, Timed({pkunzip, "-E", "-O", ours.string(), (root / "in-ours").string()}));
        peak_unpack = std::max(peak_unpack, g_peak_kb);
      } else {
        fs::remove_all(root / "in-theirs");
        fs::create_directories(root / "in-theirs");
        double unzip_s =
            Timed({"unzip", "-q", "-o", theirs.string(), "-d", (root / "in-theirs").string()});
        peak_unzip = std::max(peak_unzip, g_peak_kb);
        keep(unpack_theirs, unzip_s);
        std::vector<std::string> sync_argv = {"sync"};
        sync_argv.insert(sync_argv.end(), unpacked.begin(), unpacked.end());
        keep(unpack_synced, std::abs(unzip_s) + Timed(sync_argv));
      }
    }
  }
  bool same = Timed({"unzip", "-tq", ours.string()}) >= 0;
  for (const auto& f : files) {
    std::string name = fs::path(f).filename().string();
    std::ifstream a(root / "in-ours" / name, std::ios::binary), b(f, std::ios::binary);
    same = same && std::string(std::istreambuf_iterator<char>(a), {}) ==
                       std::string(std::istreambuf_iterator<char>(b), {});
  }

  double size_ours = static_cast<double>(fs::file_size(ours));
  double size_theirs = static_cast<double>(fs::file_size(theirs));
  std::printf("%s: %ju bytes in %zu files; %d rounds, medians; ratios min / median / max round by round\n", title,
              input, files.size(), rounds);
  std::printf("%-8s %12s %12s %8s %14s %8s %6s %8s %8s  %s\n", "", "ours", "Info-ZIP", "ratio", "Info-ZIP+sync",
              "ratio", "goal", "peak MB", "theirs", "ratios to Info-ZIP+sync");
  auto row = [](const char* what, const std::vector<double>& o, const std::vector<double>& t,
                const std::vector<double>& ts, long peak, long peak_theirs) {
    std::printf("%-8s %10.2fms %10.2fms %8.3f %12.2fms %8.3f %6.2f %8.1f %8.1f  %s\n", what, Median(o) * 1e3,
                Median(t) * 1e3, Median(o) / Median(t), Median(ts) * 1e3, Median(o) / Median(ts), 1.2,
                static_cast<double>(peak) / 1024, static_cast<double>(peak_theirs) / 1024, Ratios(o, ts).c_str());
  };
  row("pack", pack_ours, pack_theirs, pack_synced, peak_pack, peak_zip);
  row("unpack", unpack_ours, unpack_theirs, unpack_synced, peak_unpack, peak_unzip);
  std::printf("%-8s %12.0f %12.0f %8.4f %14s %8s %6.2f\n", "size", size_ours, size_theirs,
              size_ours / size_theirs, "", "", 1.02);
  if (failed || !same) std::printf("FAILED: a run failed or the files did not come back whole\n");
  std::fflush(stdout);
  return !failed && same;
}

}  // namespace

// Three sets: a board's outgoing set; a member's incoming set of a league
// round (a gangster file of 1,000 gangsters from each of `boards` boards);
// and as many bytes that do not compress (pkzip's memory must not grow
// with them).
//
//   bin/zip_bench [directory] [boards]     (100 boards by default)
int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int boards = argc > 2 ? std::atoi(argv[2]) : 100;
  if (boards < 1) {
    std::fprintf(stderr, "usage: zip_bench [directory] [boards]\n");
    return 2;
  }
  std::string dir = base + "/zep-zip-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = dir;
  const int rounds = std::getenv("ZEP_BENCH_ROUNDS") ? std::atoi(std::getenv("ZEP_BENCH_ROUNDS")) : 21;
  std::mt19937 rng(1994);
  bool ok = true;
  {
    const fs::path set = root / "outgoing";
    fs::create_directories(set / "outfiles");
    WriteFile(set / "outfiles/users0.dat", Players(rng, 1000));
    WriteFile(set / "outfiles/ghetto0.dat", Gangsters(rng, 1000));
    WriteFile(set / "outfiles/site.dat", Sites(20));
    ok = RunSet("outgoing set", set, rounds) && ok;
    fs::remove_all(set);
  }
  uintmax_t league_bytes = 0;
  {
    const fs::path set = root / "league";
    fs::create_directories(set / "outfiles");
    for (int b = 0; b < boards; ++b) {
      const std::string bytes = Gangsters(rng, 1000);
      league_bytes += bytes.size();
      WriteFile(set / "outfiles" / ("ghetto" + std::to_string(b) + ".dat"), bytes);
    }
    ok = RunSet("a member's incoming set", set, std::max(1, rounds / 4)) && ok;
    fs::remove_all(set);
  }
  {
    const fs::path set = root / "random";
    fs::create_directories(set / "outfiles");
    {
      // Written and freed before the runs: a child forked while the bench
      // holds it would count it in its peak.
      std::string bytes(league_bytes, '\0');
      for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t v = rng();
        std::memcpy(bytes.data() + i, &v, 4);
      }
      WriteFile(set / "outfiles/random.dat", bytes);
    }
    ok = RunSet("incompressible", set, std::max(1, rounds / 4)) && ok;
  }
  fs::remove_all(root);
  return ok ? 0 : 1;
}
