#include "sender.h"

#include <algorithm>

#include "arrival_config.h"
#include "console/text.h"
#include "ibbs_config.h"
#include "net_message.h"

namespace zep {
namespace {

std::optional<NetAddress> Parsed(std::string_view text) { return ParseNetAddress(TrimChar(text, ' ')); }

// The fields of the kludge line "\x01<key> ...", split at blanks (the
// line's end marks dropped), or nullopt when the message has none.
std::optional<std::vector<std::string>> KludgeFields(const NetMessage& msg, std::string_view key) {
  for (int i = 1; i <= msg.LineCount && i <= static_cast<int>(msg.Lines.size()); ++i) {
    const std::string& line = msg.Line(i);
    if (line.size() <= key.size() + 1 || line[0] != '\x01' || line.compare(1, key.size(), key) != 0 ||
        (line[key.size() + 1] != ' ' && line[key.size() + 1] != ':')) {
      continue;
    }
    std::vector<std::string> fields;
    std::string word;
    for (char c : line.substr(key.size() + 2)) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (!word.empty()) fields.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) fields.push_back(std::move(word));
    return fields;
  }
  return std::nullopt;
}

bool SameNode(const NetAddress& a, const NetAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node;
}

}  // namespace

bool SameAddress(std::string_view a, std::string_view b) {
  const auto pa = Parsed(a), pb = Parsed(b);
  return pa && pb && *pa == *pb;
}

std::string AddressText(const NetAddress& a) {
  std::string out = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) out += "." + std::to_string(a.point);
  return out;
}

MessageSender SenderOf(const NetMessage& msg) {
  MessageSender out;
  const std::string* ident = FindMessageLine(msg, "IBBS:");
  if (ident == nullptr) {
    out.fault = "it has no identification line";
    return out;
  }
  out.claimed = GetField(*ident, ' ', 3);
  const auto claimed = ParseNetAddress(out.claimed);
  if (!claimed) {
    out.fault = "its identification line names no net address";
    return out;
  }
  // The header's origin: net and node, the zone from INTL, the point from
  // FMPT (or from an INTL address that carries one, as the game writes it).
  NetAddress header{claimed->zone, msg.OrigNet, msg.OrigNode, 0};
  const auto intl = KludgeFields(msg, "INTL");
  std::optional<NetAddress> intl_from;
  if (intl) {
    if (intl->size() < 2 || !(intl_from = ParseNetAddress((*intl)[1]))) {
      out.fault = "its INTL line names no sender";
      return out;
    }
    header.zone = intl_from->zone;
    header.point = intl_from->point;
  }
  if (const auto fmpt = KludgeFields(msg, "FMPT")) {
    const auto point = fmpt->empty() ? std::nullopt : ParseNetAddress("0:0/0." + (*fmpt)[0]);
    if (!point || (intl_from && intl_from->point != 0 && intl_from->point != point->point)) {
      out.fault = "its FMPT line names no point of its INTL line";
      return out;
    }
    header.point = point->point;
  }
  if (intl_from && !SameNode(*intl_from, *claimed)) {
    out.fault = "its INTL line says " + AddressText(*intl_from);
  } else if (!(header == *claimed)) {
    out.fault = "its header says " + AddressText(header);
  } else {
    out.address = claimed;
  }
  return out;
}

ArchiveSource SourceFor(const std::vector<ArrivalDir>& arrival, const NetAddress& sender,
                        const IbbsConfig& cfg) {
  if (arrival.empty()) return ArchiveSource{cfg.IncomingPath, false, {}};
  if (const ArrivalDir* link = ArrivalDirOf(arrival, sender)) return ArchiveSource{link->dir, true, {}};
  return ArchiveSource{{}, false, "ARRIVAL.CFG names no arrival directory for " + AddressText(sender)};
}

std::optional<std::string> HubOf(const IbbsConfig& cfg) {
  const std::string to = TrimChar(cfg.ToAddress, ' ');
  if (to.empty() || SameAddress(to, cfg.OwnAddress) || !Parsed(to)) return std::nullopt;
  return to;
}

bool IsHub(const std::optional<std::string>& sender, const std::optional<std::string>& hub) {
  return sender && hub && SameAddress(*sender, *hub);
}

bool MayBringHubFiles(const std::optional<std::string>& sender, const std::optional<std::string>& hub) {
  return !sender || IsHub(sender, hub);
}

bool MayBringBoardFiles(const std::optional<std::string>& sender, const std::optional<std::string>& hub,
                        std::string_view node_number) {
  return MayBringHubFiles(sender, hub) || SameAddress(*sender, node_number);
}

bool IsLeagueSender(const NetAddress& sender, const IbbsConfig& cfg, const std::vector<std::string>& league) {
  const std::string text = AddressText(sender);
  return SameAddress(text, cfg.ToAddress) ||
         std::any_of(league.begin(), league.end(), [&](const std::string& a) { return SameAddress(text, a); });
}

}  // namespace zep
