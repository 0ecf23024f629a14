// The installed programs as a sysop runs them, each a whole process with
// its standard output not a terminal, side by side with cat, cp and cp +
// sync of the same files in the same rounds (interleaved, the order turned
// each round), medians of the rounds. The programs get the hidden first
// argument --bench-free-ticks, so their screen pauses cost nothing and the
// work is measured on its own; one row keeps the pauses.
//
//   process_bench [--bin DIR] [--work DIR] [--rounds N] [--sizes N,N,...]
//                 [--leagues BxG,...] [--no-lgrank] [--no-tools] [--no-reset] [--no-pauses] [--all]
//                 [--keep]
//
// --bin: where lgrank, dremmick, plyrupg and onnowfix are installed (default:
// the directory of this program). --work: where the generated game
// directories go (default $TMPDIR or /tmp; removed at the end unless --keep).
// Rounds default to 5; sizes (player records) to 10000,100000,300000;
// leagues (boards x gangsters for lgrank) to 100x1000,1000x100. Above
// 100,000 records only cp, cp + sync, cp + sync + cp, dremmick and onnowfix
// alone run, unless --all: the default run so stays near ten minutes.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "fixtures.h"
#include "measure.h"
#include "rounds.h"
#include "records/player_record.h"

namespace fs = std::filesystem;
using zep::bench::Job;
using zep::bench::Median;
using zep::bench::OwnDirectory;
using zep::bench::Print;
using zep::bench::PrintHeader;
using zep::bench::Row;
using zep::bench::RunRounds;
using zep::bench::RunSteps;
using zep::bench::Sample;
using zep::bench::Step;
using zep::bench::Thousands;

namespace {

struct Options {
  std::string bin, work;
  int rounds = 5;
  std::vector<long> sizes = {10000, 100000, 300000};
  std::vector<std::pair<int, int>> leagues = {{100, 1000}, {1000, 100}};  // boards x gangsters
  bool lgrank = true, tools = true, reset = true, pauses = true, all = false, keep = false;
};

void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void Lgrank(const Options& o, int boards, int gangsters) {
  const std::string game = o.work + "/league-" + std::to_string(boards) + "x" + std::to_string(gangsters);
  std::fprintf(stderr, "lgrank: generating %d boards x %d gangsters in %s\n", boards, gangsters, game.c_str());
  std::vector<std::string> files = zep::bench::MakeLeague(game, boards, gangsters);
  std::vector<std::string> cat = {"cat"};
  cat.insert(cat.end(), files.begin(), files.end());
  RunSteps({{cat, game}});  // the page cache warm for both sides
  std::vector<Job> jobs;
  jobs.push_back({"cat", nullptr, [&] { return std::vector<Step>{{cat, game}}; }, {}});
  // A run must leave all nine rank files and the bulletin (each board has
  // competitors for every ranking), none of them an older ranking.
  static const char* const kRankFiles[] = {"ibfem",    "ibmal",  "ibmonf", "ibmonm", "ibpowerf",
                                           "ibpowerm", "ibboss", "ibrace", "topbbs"};
  const std::string older = "An older ranking\r\n1\r\nOld Board\r\n";
  auto ranked = [game] {
    for (const char* f : kRankFiles) {
      const std::string path = game + "/data/" + f + ".dat";
      std::ifstream in(path, std::ios::binary);
      std::string first;
      if (!in || !std::getline(in, first) || first.rfind("An older ranking", 0) == 0) return false;
    }
    return fs::exists(game + "/ansi/ibtops.ans");
  };
  // Two cases: the league as the last run left it (every rank file holds its
  // text already), and a league whose winners have all changed since (every
  // rank file is replaced); the older rank files are on the disk already.
  auto older_rankings = [game, older] {
    for (const char* f : kRankFiles) std::ofstream(game + "/data/" + f + ".dat", std::ios::binary) << older;
  };
  auto lgrank = [&] {
    return std::vector<Step>{{{o.bin + "/lgrank", "--bench-free-ticks"}, game, game + "/screen.txt"}};
  };
  jobs.push_back({"lgrank", nullptr, lgrank, {}, ranked});
  jobs.push_back({"lgrank, new winners", older_rankings, lgrank, {}, ranked});
  RunRounds(jobs, o.rounds, game);
  const std::string size = std::to_string(boards) + " x " + Thousands(gangsters);
  Print({"lgrank, same winners as last run", size, Median(jobs[1].samples), "one cat of the ghetto files",
         Median(jobs[0].samples), 1.5});
  Print({"lgrank, every rank file replaced", size, Median(jobs[2].samples), "one cat of the ghetto files",
         Median(jobs[0].samples), 1.5});
  if (!o.keep) fs::remove_all(game);
}

void Tools(const Options& o, long records) {
  const std::string game = o.work + "/tools-" + std::to_string(records), data = game + "/data";
  const std::string current = game + "/current.dat", legacy = game + "/legacy.dat", users = data + "/users.dat";
  fs::create_directories(data);
  std::fprintf(stderr, "tools: generating %s player records in %s\n", Thousands(records).c_str(), game.c_str());
  zep::bench::MakePlayerFile(current, records, zep::PlayerRecord::kSize);
  const bool every = o.all || records <= 100000;
  if (every) zep::bench::MakePlayerFile(legacy, records, zep::PlayerRecord::kLegacySize);
  // onnowfix on its own: a copy with no dremmick beside it.
  const std::string alone = o.work + "/onnowfix-alone";
  fs::create_directories(alone);
  Copy(o.bin + "/onnowfix", alone + "/onnowfix");
  // onnowfix with its pack: "dremmick.exe" in the game directory starts the
  // installed dremmick with the pauses free as well.
  const std::string wrapper = game + "/dremmick.exe";
  auto add_wrapper = [&] {
    std::ofstream(wrapper) << "#!/bin/sh\nexec '" << o.bin << "/dremmick' --bench-free-ticks \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  };
  auto clean = [&] {
    for (const auto& e : fs::directory_iterator(data)) fs::remove(e.path());
    fs::remove(wrapper);
    fs::remove(game + "/user.dat");
  };
  long files = 0;
  auto players = [&](const std::string& master, bool per_player_files) {
    clean();
    Copy(master, users);
    if (per_player_files) files = zep::bench::MakePlayerFiles(data, records);
  };
  auto tool = [&](const std::string& path, bool free_ticks) {
    std::vector<std::string> argv = {path};
    if (free_ticks) argv.push_back("--bench-free-ticks");
    return std::vector<Step>{{argv, game, game + "/screen.txt"}};
  };
  const std::string copy1 = data + "/copy1.dat", copy2 = data + "/copy2.dat";
  // What the runs must leave: the live records (one in ten is dead), and no
  // per-player file after a repair.
  const uintmax_t all = static_cast<uintmax_t>(records) * zep::PlayerRecord::kSize;
  const uintmax_t live = static_cast<uintmax_t>(records - records / 10) * zep::PlayerRecord::kSize;
  auto size_is = [&](uintmax_t want) { return [&, want] { return fs::file_size(users) == want; }; };
  auto repaired = [&](uintmax_t want) {
    return [&, want] {
      if (fs::file_size(users) != want) return false;
      for (const auto& e : fs::directory_iterator(data)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("newp.", 0) == 0 || n.rfind("newf.", 0) == 0) return false;
      }
      return true;
    };
  };
  std::vector<Job> jobs;
  jobs.push_back({"cp", clean, [&] { return std::vector<Step>{{{"cp", current, copy1}, game}}; }, {}});
  jobs.push_back({"cp + sync", clean, [&] {
                    return std::vector<Step>{{{"cp", current, copy1}, game}, {{"sync", copy1}, game}};
                  }, {}});
  jobs.push_back({"cp + sync + cp", clean, [&] {
                    return std::vector<Step>{
                        {{"cp", current, copy1}, game}, {{"sync", copy1}, game}, {{"cp", current, copy2}, game}};
                  }, {}});
  Job dremmick{"dremmick", [&] { players(current, false); }, [&] { return tool(o.bin + "/dremmick", true); }, {},
               size_is(live)};
  Job plyrupg{"plyrupg", [&] { players(legacy, false); }, [&] { return tool(o.bin + "/plyrupg", true); }, {},
              size_is(live)};
  Job alone_job{"onnowfix alone", [&] { players(current, true); }, [&] { return tool(alone + "/onnowfix", true); },
                {}, repaired(all)};
  Job packed{"onnowfix with its pack", [&] {
               players(current, true);
               add_wrapper();
             },
             [&] { return tool(o.bin + "/onnowfix", true); }, {}, repaired(live)};
  // What onnowfix must delete, alone: on a file system that discards freed
  // blocks as they are freed every delete waits for the disk, which neither
  // cp nor sync ever does.
  Job deletes{"rm", [&] { players(current, true); }, [&] {
                return std::vector<Step>{{{"sh", "-c", "rm -f data/newp.* data/newf.* data/users.dat"}, game}};
              }, {}};
  Job paused{"dremmick with its pauses", [&] { players(current, false); },
             [&] { return tool(o.bin + "/dremmick", false); }, {}, size_is(live)};
  const bool with_pauses = o.pauses && records == o.sizes.front();
  jobs.push_back(dremmick);
  if (every) jobs.push_back(plyrupg);
  jobs.push_back(alone_job);
  jobs.push_back(deletes);
  if (every) jobs.push_back(packed);
  if (with_pauses) jobs.push_back(paused);
  RunRounds(jobs, o.rounds, game);
  const std::string size = Thousands(records);
  const Sample cp = Median(jobs[0].samples), cp_sync = Median(jobs[1].samples), cp_sync_cp = Median(jobs[2].samples);
  auto samples = [&](const char* name) {
    for (const Job& j : jobs) {
      if (j.name == name) return Median(j.samples);
    }
    return Sample{0, 0, false};
  };
  const std::string with_files = " (" + Thousands(files) + " player files)";
  Print({"dremmick", size, samples("dremmick"), "cp + sync + cp", cp_sync_cp, 1.5});
  if (every) Print({"plyrupg", size, samples("plyrupg"), "cp + sync + cp", cp_sync_cp, 1.5});
  Print({"onnowfix alone" + with_files, size, samples("onnowfix alone"), "cp + sync", cp_sync, 1.5});
  if (every) {
    Print({"onnowfix + pack" + with_files, size, samples("onnowfix with its pack"), "cp + sync + cp", cp_sync_cp, 0});
  }
  if (with_pauses) Print({"dremmick with its pauses", size, samples("dremmick with its pauses"), "cp + sync + cp", cp_sync_cp, 0});
  Print({"(cp alone)", size, cp, "cp + sync", cp_sync, 0});
  Print({"(rm: player files, old users.dat)", size, samples("rm"), "cp + sync", cp_sync, 0});
  if (!o.keep) {
    fs::remove_all(game);
    fs::remove_all(alone);
  }
}

// zepcfg's score reset (main-menu entry 5, then Y) over a users.dat of
// `records` players, its standard output a file, against cp + sync of the
// same file: it reads every record, writes the file anew and flushes it,
// with a "Resetting" line for each live player.
void Reset(const Options& o, long records) {
  const std::string game = o.work + "/reset-" + std::to_string(records), data = game + "/data";
  const std::string master = game + "/master.dat", users = data + "/users.dat", copy = data + "/copy.dat";
  fs::create_directories(data);
  std::fprintf(stderr, "reset: generating %s player records in %s\n", Thousands(records).c_str(), game.c_str());
  zep::bench::MakePlayerFile(master, records, zep::PlayerRecord::kSize);
  for (const char* d : {"/ansi", "/infiles", "/outfiles", "/backup", "/inzip", "/outzip"}) fs::create_directories(game + d);
  std::ofstream(game + "/dpath.dat", std::ios::binary) << data << "\r\n";
  std::ofstream(game + "/IBBS.CFG", std::ios::binary)
      << "66:100/1\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" << game << "/infiles/\r\n" << game
      << "/outfiles/\r\n" << game << "/outzip/\r\n" << game << "/inzip/\r\n";
  std::ofstream(game + "/zep.ctl", std::ios::binary) << "SYSOPFIRST Bench\r\nSYSOPLAST Mark\r\nBBSNAME Bench Board\r\n";
  // Down four times (0 and the scan code), Enter, Y; a key for the pause at
  // the end; Escape.
  std::ofstream(game + "/keys", std::ios::binary) << std::string("\0P\0P\0P\0P\rY \x1b", 13);
  auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(data)) fs::remove(e.path());
    Copy(master, users);
  };
  const std::string screen = game + "/screen.txt";
  std::vector<Job> jobs;
  jobs.push_back({"cp + sync", fresh, [&] {
                    return std::vector<Step>{{{"cp", master, copy}, game}, {{"sync", copy}, game}};
                  }, {}});
  jobs.push_back({"zepcfg score reset", fresh, [&] {
                    return std::vector<Step>{
                        {{"sh", "-c", "exec \"$0\" --bench-free-ticks <keys", o.bin + "/zepcfg"}, game, screen}};
                  }, {}, [&] {
                    std::ifstream in(screen, std::ios::binary);
                    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    const long live = records - records / 10;
                    return fs::file_size(users) == static_cast<uintmax_t>(records) * zep::PlayerRecord::kSize &&
                           text.find("[" + std::to_string(live) + "] Users Done") != std::string::npos;
                  }});
  RunRounds(jobs, o.rounds, game);
  Print({"zepcfg score reset", Thousands(records), Median(jobs[1].samples), "cp + sync", Median(jobs[0].samples),
         1.2});
  PrintRoundRatios("zepcfg score reset", jobs[1], jobs[0]);
  if (!o.keep) fs::remove_all(game);
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--bin") o->bin = value();
    else if (a == "--work") o->work = value();
    else if (a == "--rounds") o->rounds = std::max(1, std::atoi(value().c_str()));
    else if (a == "--sizes") {
      o->sizes.clear();
      std::stringstream ss(value());
      for (std::string n; std::getline(ss, n, ',');) o->sizes.push_back(std::atol(n.c_str()));
    } else if (a == "--leagues") {
      o->leagues.clear();
      std::stringstream ss(value());
      for (std::string n; std::getline(ss, n, ',');) {
        int boards = 0, gangsters = 0;
        if (std::sscanf(n.c_str(), "%dx%d", &boards, &gangsters) != 2 || boards < 1 || gangsters < 1) return false;
        o->leagues.emplace_back(boards, gangsters);
      }
    } else if (a == "--no-lgrank") o->lgrank = false;
    else if (a == "--no-tools") o->tools = false;
    else if (a == "--no-reset") o->reset = false;
    else if (a == "--no-pauses") o->pauses = false;
    else if (a == "--all") o->all = true;
    else if (a == "--keep") o->keep = true;
    else return false;
  }
  return !o->sizes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: process_bench [--bin DIR] [--work DIR] [--rounds N] [--sizes N,N,...] [--leagues BxG,...]"
                 " [--no-lgrank]"
                 " [--no-tools] [--no-reset] [--no-pauses] [--all] [--keep]\n");
    return 2;
  }
  if (o.bin.empty()) o.bin = OwnDirectory();
  o.bin = fs::absolute(o.bin).string();  // the programs run in the game directories
  for (const char* p : {"lgrank", "dremmick", "plyrupg", "onnowfix", "zepcfg"}) {
    if (access((o.bin + "/" + p).c_str(), X_OK) != 0) {
      std::fprintf(stderr, "process_bench: no program %s/%s (see --bin)\n", o.bin.c_str(), p);
      return 2;
    }
  }
  std::string base = o.work.empty() ? (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") : o.work;
  o.work = base + "/zep-process-bench-XXXXXX";
  if (mkdtemp(o.work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // The pauses of a tiny pack take 4.5 s; with the ticks free, next to none.
  {
    const std::string probe = o.work + "/probe";
    fs::create_directories(probe + "/data");
    zep::bench::MakePlayerFile(probe + "/data/users.dat", 10, zep::PlayerRecord::kSize);
    Sample s = RunSteps({{{o.bin + "/dremmick", "--bench-free-ticks"}, probe}});
    if (!s.ok || s.seconds > 2) {
      std::fprintf(stderr, "process_bench: %s/dremmick does not take --bench-free-ticks: the times include the pauses\n",
                   o.bin.c_str());
    }
    fs::remove_all(probe);
  }
  std::printf("programs from %s, %d rounds, medians; ratios within the same rounds\n", o.bin.c_str(), o.rounds);
  PrintHeader();
  if (o.lgrank) {
    for (auto [boards, gangsters] : o.leagues) Lgrank(o, boards, gangsters);
  }
  if (o.tools) {
    for (long n : o.sizes) Tools(o, n);
  }
  if (o.reset) {
    for (long n : o.sizes) {
      if (n <= 100000 || o.all) Reset(o, n);
    }
  }
  if (!o.keep) fs::remove_all(o.work);
  return 0;
}
