#include "ibbs/dos_board.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zep::parts {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSiteSize = 376;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// Runs a program found along PATH; its exit code.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error(argv[0] + " cannot be started");
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The entry of dir named name in any letter case, as DOS finds it.
fs::path FindDos(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (Upper(e.path().filename().string()) == Upper(name)) return e.path();
  }
  return {};
}

// A file into dir under its DOS name: upper case, replacing the file there
// in any letter case.
void PutDos(const fs::path& from, const fs::path& dir, const std::string& name) {
  if (fs::path old = FindDos(dir, name); !old.empty()) fs::remove(old);
  fs::copy_file(from, dir / Upper(name));
}

void PutString(std::string& buf, size_t at, size_t width, const std::string& s) {
  buf.replace(at, std::min(s.size(), width - 1), s.substr(0, width - 1));
}
void PutWord(std::string& buf, size_t at, int value) {
  buf[at] = static_cast<char>(value & 0xFF);
  buf[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
std::string String(const std::string& buf, size_t at, size_t width) {
  std::string s = buf.substr(at, width);
  return s.substr(0, s.find('\0'));
}

// Net and node of zone:net/node[.point].
std::pair<int, int> NetNode(const std::string& address) {
  const size_t colon = address.find(':');
  const size_t slash = address.find('/', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || slash == std::string::npos) throw std::invalid_argument(address);
  return {std::atoi(address.substr(colon + 1, slash - colon - 1).c_str()), std::atoi(address.substr(slash + 1).c_str())};
}

// The text lines of a stored message: CR ends a line, LF and 0x8D are
// skipped, NUL ends the text.
std::vector<std::string> Lines(const std::string& msg) {
  std::vector<std::string> lines(1);
  for (size_t i = 190; i < msg.size() && msg[i] != '\0'; ++i) {
    const char c = msg[i];
    if (c == '\r') {
      lines.emplace_back();
    } else if (c != '\n' && c != '\x8D') {
      lines.back() += c;
    }
  }
  return lines;
}

// Field n (from 1) of a line split at single blanks.
std::string Field(const std::string& line, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    start = line.find(' ', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return line.substr(start, line.find(' ', start) - start);
}

int NextNumber(const fs::path& dir) {
  int high = 1;  // 1.msg is the mailer's
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (Upper(e.path().extension().string()) == ".MSG") high = std::max(high, std::atoi(n.c_str()));
  }
  return high + 1;
}

void Import(const Board& b) {
  const fs::path infiles = b.game / "infiles";
  if (fs::path site = FindDos(infiles, "site.dat"); !site.empty()) {
    fs::copy_file(site, b.game / "site.dat", fs::copy_options::overwrite_existing);
    fs::remove(site);
  }
  const size_t sites = fs::exists(b.game / "site.dat") ? fs::file_size(b.game / "site.dat") / kSiteSize : 0;
  for (size_t i = 0; i < sites; ++i) {
    for (const char* kind : {"users", "ghetto"}) {
      const std::string name = kind + std::to_string(i) + ".dat";
      if (fs::path p = FindDos(infiles, name); !p.empty()) {
        PutDos(p, b.game / "data", name);
        fs::remove(p);
      }
    }
  }
}

}  // namespace

std::string ArchiveBase(const std::string& address) {
  std::string out;
  for (char c : address) {
    if (c != ':' && c != '/' && c != '.') out += c;
  }
  return out.substr(0, 8);
}

std::string DateText(std::time_t when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm t;
  localtime_r(&when, &t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon], t.tm_year % 100,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string MessageBytes(const Board& b, const std::string& receiver, const std::string& subject,
                         const std::string& date) {
  std::string msg(190, '\0');
  PutString(msg, 0, 36, b.door.substr(0, 35));
  PutString(msg, 36, 36, b.door.substr(0, 35));
  PutString(msg, 72, 72, subject.substr(0, 71));
  PutString(msg, 144, 20, date);
  PutWord(msg, 164, 1);
  const auto [dest_net, dest_node] = NetNode(receiver);
  const auto [orig_net, orig_node] = NetNode(b.own);
  PutWord(msg, 166, dest_node);
  PutWord(msg, 168, orig_node);
  PutWord(msg, 170, 11);
  PutWord(msg, 172, orig_net);
  PutWord(msg, 174, dest_net);
  PutWord(msg, 186, 0x0193);
  msg += "\x01IBBS: " + receiver + " " + b.own + " \n\r";
  msg += "\x01INTL " + receiver + " " + b.own + " \n\r";
  msg += "\x01" "FLAGS DIR KFS\n\r";
  msg += "\x01TID: IBBS / " + b.door + "\n\r";
  msg += '\0';
  return msg;
}

fs::path Send(const Board& b, const std::string& base, const std::string& receiver, std::time_t when) {
  const fs::path outfiles = b.game / "outfiles";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(outfiles)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  if (files.empty()) return {};
  // PKZIP stores the DOS names: upper case.
  const fs::path staging = b.game / "pkzip.tmp";
  fs::remove_all(staging);
  fs::create_directories(staging);
  std::vector<std::string> argv = {"zip", "-j", "-q", "-X", "-9"};
  const fs::path archive = b.game / "outzip" / (Upper(base) + ".ZIP");
  argv.push_back(archive.string());
  for (const auto& f : files) {
    fs::copy_file(f, staging / Upper(f.filename().string()));
    fs::last_write_time(staging / Upper(f.filename().string()), fs::last_write_time(f));
    argv.push_back((staging / Upper(f.filename().string())).string());
  }
  fs::remove(archive);
  const int code = Run(argv);
  fs::remove_all(staging);
  if (code != 0 || !fs::exists(archive)) throw std::runtime_error("zip failed on " + archive.string());
  for (const auto& f : files) fs::remove(f);
  // The subject is the archive's full path, upper-cased. A Linux mailer
  // needs the path as it is on disk to find the file; the name part is the
  // upper-case DOS name either way.
  const std::string subject = archive.string();
  WriteFile(b.netmail / (std::to_string(NextNumber(b.netmail)) + ".msg"),
            MessageBytes(b, receiver, subject, DateText(when)));
  return archive;
}

int TakeIn(const Board& b) {
  int taken = 0;
  std::vector<fs::path> messages;
  for (const auto& e : fs::directory_iterator(b.netmail)) {
    if (Upper(e.path().extension().string()) == ".MSG") messages.push_back(e.path());
  }
  std::sort(messages.begin(), messages.end());
  for (const auto& path : messages) {
    const std::string msg = ReadFile(path);
    if (msg.size() < 190 || Upper(String(msg, 36, 36)) != Upper(b.door)) continue;
    const auto lines = Lines(msg);
    const auto ident = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find("IBBS:") != std::string::npos; });
    if (ident == lines.end() || Field(*ident, 2) != b.own) continue;
    const auto tid = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find("TID") != std::string::npos; });
    if (tid != lines.end() && tid->find("IBBS / " + b.door) == std::string::npos) continue;
    std::string name = String(msg, 72, 72);
    name = name.substr(name.rfind('\\') + 1);
    if (fs::path source = FindDos(b.incoming, name); !source.empty()) {
      fs::copy_file(source, b.game / "inzip" / Upper(name), fs::copy_options::overwrite_existing);
    }
    fs::remove(path);
    ++taken;
  }
  for (const auto& e : fs::directory_iterator(b.game / "inzip")) {
    // PKUNZIP -E -O: every entry, over what is there.
    if (Run({"unzip", "-o", "-q", "-j", e.path().string(), "-d", (b.game / "infiles").string()}) == 0) {
      fs::remove(e.path());
    }
  }
  Import(b);
  return taken;
}

}  // namespace zep::parts
