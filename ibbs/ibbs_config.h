// IBBS.CFG, the InterBBS settings of a board: nine lines in the game's main
// directory, loaded at the start of zepibbs and zepcfg and created (as a
// commented sample or through five questions) when it is missing.
#pragma once

#include <string>
#include <string_view>

namespace zep {

struct Context;

struct IbbsConfig {
  std::string OwnAddress;    // this board, zone:net/node
  std::string ToAddress;     // where OUT sends to (normally the hub)
  std::string DoorName;      // sender and receiver name of the game's messages
  std::string NetmailPath;   // the mailer's netmail directory (a prefix)
  std::string IncomingPath;  // the mailer's received files (a prefix)
  std::string InfilesDir;    // these four end in a separator after loading
  std::string OutfilesDir;
  std::string OutzipDir;
  std::string InzipDir;
  std::string StartDir;  // the current directory at start-up, with a separator
};

// The file's name and the separator the loader puts behind a directory.
inline constexpr std::string_view kIbbsCfg = "IBBS.CFG";
// The width of the door-name field in the set-up questions and in the
// configuration editor. The line editor can give more than it shows (typed
// after Ctrl+S, characters are inserted), but a door name is kept to what
// the field showed: the stored messages' name fields hold 35 characters, and
// a longer name would never match the name an incoming message carries.
inline constexpr size_t kDoorNameField = 15;
inline constexpr char kDirSeparator = '/';

// Loads IBBS.CFG from the current directory. When it is missing it is
// created at once (empty), then the sysop chooses between the sample and the
// dialogue, and the new file is read. The four work directories are created
// when missing.
IbbsConfig LoadIbbsConfig(Context& ctx);

// The pieces of LoadIbbsConfig, for the configuration editor:
// the sample file with its work directories and path files, then
// "PauseMore";
void WriteIbbsSample(Context& ctx);
// the five questions, the work directories, the path files and the file;
void RunIbbsDialogue(Context& ctx);
// the question whether to create the file now, then the dialogue or the
// sample: IBBS.CFG is written (replaced whole) only at the end of either;
void CreateIbbsConfig(Context& ctx);
// reading an existing IBBS.CFG and making its work directories (not one
// whose name holds a control character: the file is garbled).
IbbsConfig ReadIbbsConfig(Context& ctx);
// The settings of an existing IBBS.CFG as ReadIbbsConfig reads them, making
// nothing (for a run that changes no file).
IbbsConfig ParseIbbsConfig(const Context& ctx);

// The ten comment lines written behind the nine settings (after an empty
// line) when the file is created, each without its line end.
extern const char* const kIbbsCfgComments[10];

// Whether a setting holds a byte below 32 or DEL.
bool HasControlByte(std::string_view text);

// A directory text with a separator at its end ("\" or "/" already there is
// kept; an empty text becomes the bare separator).
std::string WithDirSeparator(std::string_view dir);

}  // namespace zep
