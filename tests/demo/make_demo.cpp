// Makes a small demo game directory: the standard subdirectories and path
// files, a player file with live, empty and on-line accounts, a league of
// three boards with their gangster files. Used by the README's demo command.
//
//   zepdemo <directory>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"

namespace {

using zep::GangsterRecord;
using zep::PlayerRecord;
using zep::SiteRecord;

// Append mode lets a caller build a file of fixed-size records one by one. A failed open leaves
// the stream in a failed state, so the check after the write catches that too and ends the program
// with status 1.
void WriteFile(const std::string& path, const void* data, size_t n, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (!out) {
    std::fprintf(stderr, "zepdemo: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Replaces the file. The text may hold CR LF pairs of its own, as the control file's does, and
// then gives several lines.
void WriteText(const std::string& path, const std::string& line) {
  std::string text = line + "\r\n";
  WriteFile(path, text.data(), text.size(), false);
}

// Every gangster made here is in use. With npc set, the tag makes FactsOf refuse the record as a
// candidate, however high its values are.
GangsterRecord Gangster(const char* name, const char* sex, int kills1, int kills2, double gold,
                        int power, bool boss, int races, bool npc) {
  GangsterRecord g;
  zep::SetU8(g.data(), GangsterRecord::kInUse, 1);
  zep::SetString(g.data(), GangsterRecord::kName, 60, name);
  zep::SetString(g.data(), GangsterRecord::kSex, 6, sex);
  zep::SetI32(g.data(), GangsterRecord::kKills1, kills1);
  zep::SetI32(g.data(), GangsterRecord::kKills2, kills2);
  zep::SetReal48(g.data(), GangsterRecord::kGold, gold);
  zep::SetI32(g.data(), GangsterRecord::kPower, power);
  zep::SetU8(g.data(), GangsterRecord::kIsBoss, boss ? 1 : 0);
  zep::SetI32(g.data(), GangsterRecord::kRaceWins, races);
  zep::SetString(g.data(), GangsterRecord::kNpcTag, 5, npc ? "NPC" : "");
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zepdemo <directory>\n");
    return 1;
  }
  const std::string dir = argv[1];
  // The empty entry is the game directory itself and comes first, since mkdir makes one level and
  // needs the parent. On a second run mkdir fails for what already exists and the program simply
  // goes on.
  for (const char* sub : {"", "/data", "/ansi", "/infiles", "/outfiles", "/backup"}) {
    mkdir((dir + sub).c_str(), 0755);
  }
  // Two of the five paths end in a slash and three do not, so the demo has both forms.
  WriteText(dir + "/dpath.dat", dir + "/data");
  WriteText(dir + "/apath.dat", dir + "/ansi/");
  WriteText(dir + "/mpath.dat", dir + "/infiles");
  WriteText(dir + "/opath.dat", dir + "/outfiles");
  WriteText(dir + "/bapath.dat", dir + "/backup/");

  // Players: every fourth slot empty, every third one still marked on line.
  const char* players[] = {"Raskin",  "Velma Doe", "Tully", "Okonkwo", "Brisa",  "Hatch",
                           "Mirela",  "Quint",     "Sabel", "Doyle",   "Farrow", "Ines"};
  // The records are appended below, so the old file has to go first; otherwise a second run would
  // leave 24 players instead of 12.
  std::remove((dir + "/data/users.dat").c_str());
  int n = 0;
  for (const char* name : players) {
    PlayerRecord p;
    p.SetName(name);
    // With n counted from 0, slots 3, 7 and 11 are empty; they keep their names and numbers.
    p.SetActive(n % 4 == 3 ? 0 : 1);
    p.SetPlayerNo(static_cast<int16_t>(n + 1));
    // Slots 0, 3, 6 and 9 are on line, which makes slot 3 both empty and on line. Their newp files
    // carry the player number, one higher: 1, 4, 7 and 10.
    p.SetOnNow(n % 3 == 0 ? 1 : 0);
    WriteFile(dir + "/data/users.dat", p.data(), p.bytes.size(), true);
    if (p.OnNow()) WriteText(dir + "/data/newp." + std::to_string(n + 1), "stale");
    ++n;
  }

  const char* boards[][3] = {{"Vexhollow", "Dorvale NY", "66:100/0"},
                             {"The Rusty Tap", "Harlan KY", "66:100/1"},
                             {"Night Owl BBS", "Tacoma WA", "66:100/2"}};
  // Appended like the players, so a rerun starts from no file. The order of the boards matches the
  // ghetto file numbers below.
  std::remove((dir + "/site.dat").c_str());
  for (int i = 0; i < 3; ++i) {
    SiteRecord s;
    s.SetBbsName(boards[i][0]);
    s.SetLocation(boards[i][1]);
    s.SetNodeNumber(boards[i][2]);
    s.SetHub(i == 0 ? 1 : 0);
    s.SetSysopName("Demo Sysop");
    s.SetInUse(1);
    WriteFile(dir + "/site.dat", s.data(), s.bytes.size(), true);
  }

  // The values spread the winners over the boards: the most male gold (120000) is on the third,
  // the most male power (1700) on the first. The NPC has the highest kill counts and must still
  // not win. Some names carry colour codes.
  const std::vector<std::vector<GangsterRecord>> ghettos = {
      {Gangster("`4Red `%Rosa", "FEMALE", 12, 30, 51234.6, 1450, false, 7, false),
       Gangster("Big Sal", "MALE", 40, 15, 88000, 1700, true, 2, false),
       Gangster("Street Rat", "MALE", 99, 99, 99999, 1299, false, 0, true)},
      {Gangster("Dot Marlowe", "FEMALE", 50, 1, 30500, 1900, false, 11, false),
       Gangster("`9Knuckles", "MALE", 70, 20, 41000, 1200, true, 3, false)},
      {Gangster("Lefty Quill", "MALE", 5, 2, 120000, 1100, false, 1234567, false),
       Gangster("Mona Vey", "FEMALE", 8, 9, 99000.4, 1000, false, 4, false)},
  };
  for (size_t i = 0; i < ghettos.size(); ++i) {
    std::string path = dir + "/data/ghetto" + std::to_string(i) + ".dat";
    std::remove(path.c_str());
    for (const auto& g : ghettos[i]) WriteFile(path, g.data(), g.bytes.size(), true);
  }
  // The door control file (the board is the league's hub, site 0) and the
  // sysop documentation that zepcfg's config menu shows.
  WriteText(dir + "/zep.ctl", "SYSOPFIRST Demo\r\nSYSOPLAST Sysop\r\nBBSNAME Vexhollow\r\n; made by zepdemo");
  mkdir((dir + "/docs").c_str(), 0755);
  std::ifstream doc(ZEP_SYSOP_DOC, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. If the document
  // cannot be opened, the text is empty and so is the file written.
  std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  WriteFile(dir + "/docs/sysop.doc", text.data(), text.size(), false);

  std::printf("Demo game directory made in %s\n", dir.c_str());
  return 0;
}
