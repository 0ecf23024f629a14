// pkunzip on any archive bytes, as zepibbs runs it on what another board
// sent (-E -O inzip\x.zip infiles\). pkunzip writes with the kernel's calls
// and libzip reads the archive itself, so this target works in a scratch
// directory on disk (/dev/shm where there is one). The model:
// - nothing appears, changes or goes outside infiles (the archive stays as
//   it was), and no work file is left in it;
// - infiles holds only regular files, one per name in any letter case, each
//   under the last component of an entry's name, its bytes those whose CRC
//   that entry declares (libzip's reading of the archive, without its
//   consistency checks, is the independent view);
// - the exit code is one pkunzip documents for an archive that is there;
//   with 0 every name has its file, from the last entry of that name.
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "archivers.h"
#include "entry_name.h"
#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;
using zep::fuzz::Expect;
using zep::fuzz::Fail;

namespace {

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Named = std::map<std::string, std::vector<std::pair<std::string, uint32_t>>>;

// The folded name -> (name, declared CRC) of each entry of that name, in
// order, and how many entries there are; -1 when libzip cannot read it.
long EntriesOf(const uint8_t* data, size_t size, Named* named) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &err);
  if (src == nullptr) return -1;
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (za == nullptr) {
    zip_source_free(src);
    return -1;
  }
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
        st.name == nullptr) {
      continue;
    }
    if (auto name = zep::SafeEntryName(st.name)) {
      (*named)[zep::FoldCase(*name)].emplace_back(*name, st.crc);
    }
  }
  zip_discard(za);
  return static_cast<long>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::GameDir dir;
  static const std::string root = dir.ctx().cwd, game = root + "/game",
                           infiles = game + "/infiles", archive = game + "/inzip/x.zip";
  static bool made = [] {
    fs::create_directories(infiles);
    fs::create_directories(game + "/inzip");
    return true;
  }();
  (void)made;
  for (const auto& e : fs::directory_iterator(infiles)) fs::remove_all(e.path());
  dir.Put("game/inzip/x.zip", data, size);
  // Our own listings of infiles are stale now.
  zep::ForgetDirectoryListings();

  zep::TestConsole con;
  zep::VirtualClock clock;
  zep::Context ctx{.con = con, .clock = clock, .cwd = game, .args = {"-E", "-O", "inzip\\x.zip", "infiles\\"}};
  const zep::UnpackLimits limits{1 << 20, 64};
  const int code = zep::PkunzipWithLimits(ctx, limits);

  Expect(code == zep::kZipOk || code == zep::kUnzipRefused || code == zep::kUnzipDamaged ||
             code == zep::kUnzipWriteFailed,
         "an exit code pkunzip documents for an archive that is there");
  Expect(NamesIn(root) == std::set<std::string>{"game"}, "nothing beside the game directory");
  Expect(NamesIn(game) == std::set<std::string>{"infiles", "inzip"}, "nothing new in the game directory");
  Expect(NamesIn(game + "/inzip") == std::set<std::string>{"x.zip"}, "nothing new in inzip");
  Expect(Slurp(archive) == std::string(reinterpret_cast<const char*>(data), size), "the archive unchanged");

  Named named;
  const long entries = EntriesOf(data, size, &named);
  std::set<std::string> folded;
  for (const std::string& name : NamesIn(infiles)) {
    const std::string path = infiles + "/" + name;
    struct stat st;
    Expect(lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "only regular files in infiles");
    Expect(name.rfind(".pkunzip-", 0) != 0, "no work file left");
    Expect(folded.insert(zep::FoldCase(name)).second, "one file per name in any letter case");
    auto it = named.find(zep::FoldCase(name));
    if (it == named.end()) Fail("a file no entry names", name, "");
    const std::string bytes = Slurp(path);
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    bool declared = false;
    for (const auto& [entry, entry_crc] : it->second) declared |= entry == name && entry_crc == crc;
    Expect(declared, "the file's name and bytes as an entry of that name declares");
    if (code == zep::kZipOk) {
      zep::fuzz::ExpectEq(name, it->second.back().first, "with exit code 0, the last entry's name");
      zep::fuzz::ExpectEq(crc, it->second.back().second, "with exit code 0, the last entry's bytes");
    }
  }
  if (code == zep::kZipOk) {
    Expect(entries >= 0, "an archive libzip cannot read is not unpacked");
    zep::fuzz::ExpectEq(static_cast<long long>(folded.size()), static_cast<long long>(named.size()),
                        "with exit code 0 every name has its file");
  }
  return 0;
}
