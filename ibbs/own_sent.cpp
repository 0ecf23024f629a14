#include "own_sent.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "archivers.h"
#include "console/text.h"
#include "files/dir_listing.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "records/site_record.h"
#include "sender.h"

namespace zep {
namespace {

constexpr size_t kMaxRecordLines = 1000;

// A decimal or hex field read whole, or nullopt.
std::optional<uint64_t> Number(const std::string& text, int base) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, base);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::vector<std::string> SiteNodeNumbers(const Context& ctx) {
  std::vector<std::string> out;
  auto file = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead);
  if (!file) return out;
  RecordFile sites(std::move(*file), SiteRecord::kSize);
  SiteRecord rec;
  for (uint32_t i = 0; sites.Read(i, rec.span()); ++i) out.push_back(rec.NodeNumber());
  return out;
}

}  // namespace

std::set<std::string> OwnFileNames(const std::string& own_address, const std::vector<std::string>& node_numbers) {
  std::set<std::string> out;
  for (size_t i = 0; i < node_numbers.size(); ++i) {
    if (!SameAddress(node_numbers[i], own_address)) continue;
    out.insert("users" + std::to_string(i) + ".dat");
    out.insert("ghetto" + std::to_string(i) + ".dat");
  }
  return out;
}

void OwnSentRecord::Load(const Context& ctx) {
  last_.clear();
  if (!FileExists(ctx, kOwnSentRecord)) return;
  for (const std::string& line : ReadTextLines(ctx, kOwnSentRecord, kMaxRecordLines)) {
    const std::string name = GetField(line, ' ', 1);
    const auto size = Number(GetField(line, ' ', 2), 10);
    const auto crc = Number(GetField(line, ' ', 3), 16);
    if (name.empty() || !size || !crc || *crc > 0xffffffffu) continue;
    last_[FoldCase(name)] = {*size, static_cast<uint32_t>(*crc)};
  }
}

void OwnSentRecord::Sent(const Context& ctx, const std::set<std::string>& own,
                         const std::vector<ArchiveMember>& members) {
  if (own.empty()) return;  // site.dat does not list the board (yet)
  auto next = last_;
  std::erase_if(next, [&](const auto& entry) { return own.count(entry.first) == 0; });
  for (const ArchiveMember& m : members) {
    const std::string lower = FoldCase(m.name);
    if (own.count(lower) != 0) next[lower] = {m.size, m.crc};
  }
  if (next == last_) return;
  std::string text;
  for (const auto& [name, digest] : next) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", digest.second);
    text += name + " " + std::to_string(digest.first) + " " + crc + "\r\n";
  }
  ReplaceFileContents(ctx, kOwnSentRecord, "ownsent.$$$", text);
  last_ = std::move(next);
}

bool OwnSentRecord::MayTake(const std::string& lower, const std::string& host_path) const {
  const auto it = last_.find(lower);
  if (it == last_.end()) return true;
  const auto now = MemberForFile(host_path, lower);
  return now && now->size == it->second.first && now->crc == it->second.second;
}

namespace {

void Record(const Context& ctx, const std::set<std::string>& own, const std::vector<ArchiveMember>& members) {
  OwnSentRecord record;
  record.Load(ctx);
  record.Sent(ctx, own, members);
}

}  // namespace

void RecordOwnOutgoing(const Context& ctx, const IbbsConfig& cfg) {
  const std::set<std::string> own = OwnFileNames(cfg.OwnAddress, SiteNodeNumbers(ctx));
  if (own.empty()) return;
  const std::string host = HostPath(ctx, cfg.OutfilesDir);
  const std::string dir = TrimRightChar(FindEntry(host).value_or(host), '/');
  std::vector<std::string> names;
  if (!NamesIn(dir, &names)) return;
  std::vector<ArchiveMember> files;
  for (const std::string& name : names) {
    if (own.count(FoldCase(name)) == 0) continue;
    if (auto m = MemberForFile(dir + "/" + name, name)) files.push_back(std::move(*m));
  }
  Record(ctx, own, files);
}

void RecordOwnSent(const Context& ctx, const IbbsConfig& cfg, const std::vector<ArchiveMember>& members) {
  const std::set<std::string> own = OwnFileNames(cfg.OwnAddress, SiteNodeNumbers(ctx));
  if (!own.empty()) Record(ctx, own, members);
}

}  // namespace zep
