#include "ibbs/stand_in_mailer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <utility>

#include "console/text.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/test_console.h"
#include "ibbs/net_message.h"

namespace zep {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::vector<Parcel> Collect(const std::vector<MailerBoard>& boards) {
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = fs::current_path().string()};
  std::map<std::string, const MailerBoard*> by_address;
  for (const auto& b : boards) by_address[b.address] = &b;
  // What is waiting to be sent before this delivery starts.
  std::vector<std::pair<const MailerBoard*, fs::path>> outgoing;
  for (const auto& from : boards) {
    for (const auto& entry : fs::directory_iterator(fs::path(from.dir) / "net")) {
      if (entry.path().extension() == ".msg") outgoing.emplace_back(&from, entry.path());
    }
  }
  std::vector<Parcel> parcels;
  for (const auto& [from, path] : outgoing) {
    Parcel p;
    p.from = from;
    ReadNetMessage(ctx, path.string(), p.msg);
    std::string ident;
    for (int n = 1; n <= p.msg.LineCount; ++n) {
      if (p.msg.Line(n).find("IBBS:") != std::string::npos) ident = p.msg.Line(n);
    }
    p.to = by_address.at(GetField(ident, ' ', 2));
    if (p.to == from) continue;  // received here: it waits for IN
    // A DOS board's subject is a DOS path.
    std::string subject = p.msg.Subject;
    const fs::path attachment = subject;
    p.name = attachment.filename().string();
    if (const size_t slash = p.name.rfind('\\'); slash != std::string::npos) p.name = p.name.substr(slash + 1);
    if (fs::exists(attachment)) {
      p.archive = ReadAll(attachment);
      fs::remove(attachment);
    }
    fs::remove(path);
    parcels.push_back(std::move(p));
  }
  return parcels;
}

void Deliver(const Parcel& parcel, bool bare) {
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = fs::current_path().string()};
  NetMessage msg = parcel.msg;
  if (parcel.archive) {
    const fs::path in = fs::path(parcel.to->dir) / "in";
    const fs::path name = parcel.name;
    fs::path landed = in / name;
    for (int n = 1; fs::exists(landed); ++n) {
      landed = in / (name.stem().string() + "_" + std::to_string(n) + name.extension().string());
    }
    std::ofstream(landed, std::ios::binary) << *parcel.archive;
    msg.Subject = bare ? landed.filename().string() : landed.string();
  }
  for (int n = 1; n <= msg.LineCount; ++n) msg.Line(n) += "\r";  // lines as read: paragraphs
  const std::string net = (fs::path(parcel.to->dir) / "net").string() + "/";
  WriteNetMessage(ctx, net + std::to_string(NextMessageNumber(ctx, net)) + ".msg", msg);
}

int DeliverAll(const std::vector<MailerBoard>& boards, const SentArchiveFn& sent) {
  const std::vector<Parcel> parcels = Collect(boards);
  for (const Parcel& p : parcels) {
    if (sent && p.archive) sent(*p.from, *p.to, *p.archive);
    Deliver(p);
  }
  return static_cast<int>(parcels.size());
}

}  // namespace zep
