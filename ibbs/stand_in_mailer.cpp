/*
 * Moves netmail messages and their attachments between board directories on the local disk.
 * DeliverAll lists the waiting messages, then takes them one at a time: the identification line
 * picks the receiver, the attachment moves, and the message is rewritten there under a new number.
 * An exception ends the loop, and what was delivered before it stays delivered.
 */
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

int DeliverAll(const std::vector<MailerBoard>& boards, const SentArchiveFn& sent) {
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = fs::current_path().string()};
  std::map<std::string, const MailerBoard*> by_address;
  // The map points into boards; if two boards share an address, the later one receives.
  for (const auto& b : boards) by_address[b.address] = &b;
  // What is waiting to be sent before this delivery starts.
  std::vector<std::pair<const MailerBoard*, fs::path>> outgoing;
  // The listing is finished before files move, since the loop below adds and removes entries in
  // these same directories.
  for (const auto& from : boards) {
    for (const auto& entry : fs::directory_iterator(fs::path(from.dir) / "net")) {
      if (entry.path().extension() == ".msg") outgoing.emplace_back(&from, entry.path());
    }
  }
  int delivered = 0;
  for (const auto& [from, path] : outgoing) {
    NetMessage msg;
    ReadNetMessage(ctx, path.string(), msg);
    std::string ident;
    // There is no break: with several IBBS: lines the last one counts.
    for (int n = 1; n <= msg.LineCount; ++n) {
      if (msg.Line(n).find("IBBS:") != std::string::npos) ident = msg.Line(n);
    }
    const MailerBoard& to = *by_address.at(GetField(ident, ' ', 2));
    if (&to == from) continue;  // received here: it waits for IN
    const fs::path attachment = msg.Subject;
    const fs::path in = fs::path(to.dir) / "in";
    fs::path landed = in / attachment.filename();
    // With a.zip and a_1.zip taken, the copy lands as a_2.zip.
    for (int n = 1; fs::exists(landed); ++n) {
      landed = in / (attachment.stem().string() + "_" + std::to_string(n) +
                     attachment.extension().string());
    }
    if (fs::exists(attachment)) {
      if (sent) sent(*from, to, ReadAll(attachment));
      fs::copy_file(attachment, landed);
      fs::remove(attachment);
      msg.Subject = landed.string();
    }
    for (int n = 1; n <= msg.LineCount; ++n) msg.Line(n) += "\r";  // lines as read: paragraphs
    const std::string net = (fs::path(to.dir) / "net").string() + "/";
    WriteNetMessage(ctx, net + std::to_string(NextMessageNumber(ctx, net)) + ".msg", msg);
    // Removed only once the new message is written, so an exception before this leaves the
    // original in the sender's net/.
    fs::remove(path);
    ++delivered;
  }
  return delivered;
}

}  // namespace zep
