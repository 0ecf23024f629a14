// The stand-in mailer of the league tests and the league benchmark: it moves
// every message of every board's netmail directory, with its attached
// archive, to the board its identification line names. Each board is a
// game directory whose netmail directory is net/ and whose inbound is in/.
// The attachment lands in the receiving inbound under a name not yet taken
// there (as mailers do) and the delivered message's Subject names the file
// where it landed; sent messages and files are killed. Only stored messages
// (*.msg) go, not the work files a killed run may have left beside them; a
// message whose attachment is not there goes without it, as a mailer's
// does; a message addressed to the board itself is one it received, and
// stays for its IN.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zep {

struct MailerBoard {
  std::string address;  // the board's own address, as its identification lines name it
  std::string dir;      // its game directory
};

// Each archive delivered, handed over with its sender, its receiver and its
// bytes (for tests that follow what was sent).
using SentArchiveFn = std::function<void(const MailerBoard& from, const MailerBoard& to, const std::string& bytes)>;

// Delivers what is waiting in every board's net/ when it starts; returns how
// many messages it delivered. A message to an address that is no board's
// throws std::out_of_range.
int DeliverAll(const std::vector<MailerBoard>& boards, const SentArchiveFn& sent = {});

}  // namespace zep
