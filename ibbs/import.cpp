// The import of received league data from the subdirectory infiles.
#include <sys/stat.h>

#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/progress.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "files/runner.h"
#include "host/context.h"
#include "inbound.h"
#include "records/site_record.h"
#include "zepup.h"

namespace zep {
namespace {

// The game's program files an upgrade may replace, with the name shown.
struct UpgradeEntry {
  const char* file;
  const char* shown;
};
constexpr UpgradeEntry kUpgrades[11] = {
    {"zep.exe", "ZEP.EXE"},           {"zep.ovr", "ZEP.OVR"},
    {"zepbank.exe", "ZEPBANK.EXE"},   {"zepbank.ovr", "ZEPBANK.OVR"},
    {"zepbar.exe", "ZEPBAR.EXE"},     {"zepbar.ovr", "ZEPBAR.OVR"},
    {"zephack.exe", "ZEPHACK.EXE"},   {"zephack.ovr", "ZEPHACK.OVR"},
    {"zepstore.exe", "ZEPSTORE.EXE"}, {"zepstore.ovr", "ZEPSTORE.OVR"},
    {"zepcfg.exe", "ZEPCFG.EXE"},
};

bool InImport(const Context& ctx, const std::string& import_dir, std::string_view name) {
  return FileExists(ctx, import_dir + std::string(name));
}

// One received league file into place; deleted from infiles once it is.
void ImportFile(Context& ctx, const std::string& import_dir, const std::string& target,
                const std::string& name) {
  if (CopyWithAttributes(ctx, import_dir + name, target) == 0) {
    DeleteIfExists(ctx, import_dir + name);
  }
}

}  // namespace

void ImportLeagueData(Context& ctx) {
  Console& con = ctx.con;
  con.ClrScr();
  WriteColorLn(con, "`2DADIVIZ [`!INTERBBS`2] 1.1 INBOUND UTILITY");
  WriteColorLn(con, "");
  const std::string import_dir = GameSubdir(ctx, "infiles");
  const std::string data_dir = GameSubdir(ctx, "data");

  bool new_site = false;
  if (InImport(ctx, import_dir, "site.dat")) {
    new_site = CopyWithAttributes(ctx, import_dir + "site.dat", "site.dat") == 0;
  }
  if (auto file = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead)) {
    RecordFile sites(std::move(*file), SiteRecord::kSize);
    SiteRecord rec;
    ProgressLine progress(con, "sites", sites.Count());  // in place of a pause per file
    for (uint32_t i = 0; sites.Read(i, rec.span()); ++i) {
      const std::string n = IntToStr(static_cast<int32_t>(i));
      for (const auto& [prefix, line] : {std::pair{"users", "`5Importing `!New Users Data `5from `%"},
                                         std::pair{"ghetto", "`5Importing `!New Ghetto Data `5from `%"}}) {
        const std::string name = std::string(prefix) + n + ".dat";
        if (!InImport(ctx, import_dir, name)) continue;
        progress.Lift();
        WriteColorLn(con, line + rec.BbsName());
        const bool copied = CopyWithAttributes(ctx, import_dir + name, data_dir + name) == 0;
        if (copied) DeleteIfExists(ctx, import_dir + name);
      }
      progress.Step();
    }
    progress.Lift();
  } else {
    return;
  }
  if (new_site) {
    WriteColorLn(con, "`5Imported a brand `!NEW `5Site.dat");
    WriteColorLn(con, "");
    DeleteIfExists(ctx, import_dir + "site.dat");
  }

  for (int k = 0; k < 11; ++k) {
    if (InImport(ctx, import_dir, kUpgrades[k].file)) {
      WriteColorLn(con, std::string("`2Upgrading `0") + kUpgrades[k].shown);
      ImportFile(ctx, import_dir, kUpgrades[k].file, kUpgrades[k].file);
    }
    if (k == 5 || k == 7 || k == 9) WriteColorLn(con, "");
  }

  const bool ansi_pack = InImport(ctx, import_dir, "zepansi.frn");
  const bool data_pack = InImport(ctx, import_dir, "data.frn");
  if (ansi_pack || data_pack) {
    WriteUpgradeScript(ctx, import_dir);
    RunShellCommand(ctx, UpgradeScriptCommand(ctx));
  }
  if (ansi_pack) {
    WriteColorLn(con, "`2Upgraded your [`%Ansi`2] files.");
    DeleteIfExists(ctx, import_dir + "zepansi.frn");
  }
  if (data_pack) {
    WriteColorLn(con, "`2Upgraded `%One `2or more [`%data`2] files.");
    DeleteIfExists(ctx, import_dir + "data.frn");
  }

  con.ClrScr();
  const std::string centre = "League data imported";
  const std::string stars(centre.size() + 8, '*');
  WriteColorLn(con, "`%" + stars);
  WriteColorLn(con, "`%*   `2" + centre + "   `%*");
  WriteColorLn(con, "`%" + stars);
}

}  // namespace zep
