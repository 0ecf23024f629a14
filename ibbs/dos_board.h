// A stand-in board for the league tests that is not ours: it names, writes
// and reads its packets as the game's original InterBBS program does, with
// none of our own code. Its archive is named after the receiver's address
// (661000.ZIP for 66:100/0), its entries are upper-case 8.3 names, its
// message is the original stored message (subject: the archive's full path,
// upper-cased; the identification, INTL, FLAGS and TID lines), and when it
// takes mail in it uses only the subject's part after its last backslash,
// finds files without regard to letter case (as on DOS), unpacks every
// archive it was sent over what is there and takes site.dat and each site's
// users<N>.dat and ghetto<N>.dat. It packs and unpacks with Info-ZIP's zip
// and unzip.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace zep::parts {

struct Board {
  std::string own;   // its address
  std::string to;    // the address its packets go to (its hub)
  std::string door;  // the door name of the league
  std::filesystem::path game;      // game directory: outfiles, outzip, inzip, infiles, data, site.dat
  std::filesystem::path netmail;   // the mailer's netmail directory
  std::filesystem::path incoming;  // the directory the mailer receives files into
};

// The address with every ':', '/' and '.' removed, cut to 8 characters.
std::string ArchiveBase(const std::string& address);

// The date text of a stored message: "02 Jan 27  04:05:09".
std::string DateText(std::time_t when);

// The stored message of a packet to receiver from board, attaching subject.
std::string MessageBytes(const Board& board, const std::string& receiver, const std::string& subject,
                         const std::string& date);

// Packs every file of outfiles into outzip/<base>.ZIP (replacing what was
// there) and writes the message to receiver as the next <n>.msg (from 2 up)
// of the netmail directory; outfiles is emptied. Returns the archive's path,
// or an empty path when there was nothing to send.
std::filesystem::path Send(const Board& board, const std::string& base, const std::string& receiver,
                           std::time_t when);

// Takes in every game message for this board: copies its archive from the
// incoming directory into inzip, deletes the message, unpacks every archive
// of inzip into infiles and imports. Returns the number of messages taken.
int TakeIn(const Board& board);

}  // namespace zep::parts
