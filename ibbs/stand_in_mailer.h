// The stand-in mailer of the league tests and the league benchmark: it moves
// every message of every board's netmail directory, with its attached
// archive, to the board its identification line names. Each board is a
// game directory whose netmail directory is net/ and whose inbound is in/.
// The attachment lands in the receiving inbound under a name not yet taken
// there (as mailers do) and the delivered message's Subject names the file
// where it landed (its full path, or its bare name as a tosser writes it);
// sent messages and files are killed. Only stored messages (*.msg) go, not
// the work files a killed run may have left beside them; a message whose
// attachment is not there goes without it, as a mailer's does; a message
// addressed to the board itself is one it received, and stays for its IN.
// What is collected may be delivered late, twice or in another order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ibbs/net_message.h"

namespace zep {

struct MailerBoard {
  std::string address;  // the board's own address, as its identification lines name it
  std::string dir;      // its game directory
};

// Each archive delivered, handed over with its sender, its receiver and its
// bytes (for tests that follow what was sent).
using SentArchiveFn = std::function<void(const MailerBoard& from, const MailerBoard& to, const std::string& bytes)>;

// One message on its way, with its attachment.
struct Parcel {
  const MailerBoard* from = nullptr;
  const MailerBoard* to = nullptr;
  NetMessage msg;
  std::string name;                    // the attachment's file name
  std::optional<std::string> archive;  // its bytes; none when it was not there
};

// Takes every message waiting in the boards' net/ (and its attachment) out
// of its board. A message to an address that is no board's throws
// std::out_of_range.
std::vector<Parcel> Collect(const std::vector<MailerBoard>& boards);

// Lands one parcel at its receiver; bare: the delivered Subject is the bare
// file name, as a tosser writes it.
void Deliver(const Parcel& parcel, bool bare = false);

// Delivers what is waiting in every board's net/ when it starts; returns how
// many messages it delivered.
int DeliverAll(const std::vector<MailerBoard>& boards, const SentArchiveFn& sent = {});

}  // namespace zep
