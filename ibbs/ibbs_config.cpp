#include "ibbs_config.h"

#include "console/color.h"
#include "console/edit_line.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "host/context.h"
#include "net_address.h"

namespace zep {

const char* const kIbbsCfgComments[10] = {
    "(**************  IBBS.CFG - Everything after line 9 is ignored. ************)",
    "Line 1:  Your Net Address",
    "Line 2:  The To Net Address",
    "Line 3:  This Door's Name",
    "Line 4:  Netmail Path",
    "Line 5:  Incoming File Path",
    "Line 6:  Name Of Directory To Decompress Incoming Files To",
    "Line 7:  Name Of Directory Holding Outgoing Files To Be Compressed",
    "Line 8:  Name Of Directory Holding Compressed Outgoing Files",
    "Line 9:  Name Of Directory Holding Compressed Incoming Files",
};

namespace {

constexpr std::string_view kWorkFile = "IBBS.$$$";
constexpr std::string_view kDefaultDoor = "Zuzazod & Ivivu";
// What a cursor key leaves in an answer: EditLine did not store one.
constexpr std::string_view kNoAnswer = "\x01";

// The nine settings, an empty line and the comment block, CR LF each.
void WriteCfgFile(Context& ctx, const std::string (&lines)[9]) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  text += "\r\n";
  for (const char* line : kIbbsCfgComments) text += std::string(line) + "\r\n";
  ReplaceFileContents(ctx, kIbbsCfg, kWorkFile, text);
}

// A one-line path file of the game.
void WritePathFile(Context& ctx, std::string_view name, const std::string& line) {
  std::string work(name);
  work.replace(work.size() - 3, 3, "$$$");
  ReplaceFileContents(ctx, name, work, line + "\r\n");
}

std::string UnderStart(const Context& ctx, std::string_view name) {
  return ctx.cwd + kDirSeparator + std::string(name);
}

bool IsNone(std::string_view answer) { return SameNameIgnoringCase(answer, "None"); }

// Why an answer is asked again, in red; the answer as typed (its
// backticks are no colour codes).
void Wrong(Context& ctx, const std::string& text) {
  WriteColor(ctx.con, "`4");
  ctx.con.WriteLn(text);
}

// Typing into the field adds to the "None" it starts with.
std::string HintNone(std::string_view answer) {
  return answer.size() > 4 && IsNone(answer.substr(0, 4)) ? ": erase the None first" : "";
}

// One question's field: white on blue; a full field waits for Enter. A
// cursor key gives kNoAnswer and its scan code is dropped.
std::string Ask(Context& ctx, uint8_t max, std::string_view initial) {
  std::string answer(kNoAnswer);
  EditLine(ctx, answer, max, 15, 1, 0, 0, false, true, false, false, false, initial);
  if (answer == kNoAnswer) {
    ctx.con.ReadKey();
    ctx.con.WriteLn();
  }
  return answer;
}

// Questions 1 and 2: asked again until the answer is a net address (or
// empty or None, which give the fallback). A refused answer is the next
// field's text, to be put right rather than typed again.
std::string AskAddress(Context& ctx, std::string_view number, std::string_view question,
                       std::string_view field, std::string_view fallback) {
  std::string initial = "None";
  for (;;) {
    WriteColor(ctx.con, "`5[`$" + std::string(number) + "`5]");
    WriteColorLn(ctx.con, question);
    WriteColorLn(ctx.con, "");
    WriteColorLn(ctx.con, "`2If you do not have one or you're not part of a league hit enter");
    WriteColorLn(ctx.con, "");
    WriteColor(ctx.con, field);
    std::string answer = Ask(ctx, 12, initial);
    if (answer == kNoAnswer) continue;
    if (answer.empty() || IsNone(answer)) return std::string(fallback);
    if (ParseNetAddress(answer)) return answer;
    Wrong(ctx, answer + " is no net address (zone:net/node)" + HintNone(answer));
    initial = answer;
  }
}

// Questions 4 and 5: a path, asked again while it is empty or not
// absolute; a directory that is not there may be created.
std::string AskPath(Context& ctx, std::string_view head, std::string_view hint, bool blank_after) {
  std::string initial = "None";
  for (;;) {
    WriteColorLn(ctx.con, head);
    WriteColorLn(ctx.con, hint);
    if (blank_after) WriteColorLn(ctx.con, "");
    WriteColor(ctx.con, "`2Path ");
    std::string answer = Ask(ctx, 70, initial);
    if (answer == kNoAnswer) continue;
    if (answer.empty()) {
      initial = "None";
      continue;
    }
    if (IsNone(answer)) return answer;
    // The mailer's directories lie outside the game's: a relative answer is
    // a slip (and would make a directory under the game's).
    if (!IsAbsolutePath(answer)) {
      Wrong(ctx, answer + " is not a full path (/...) or None" + HintNone(answer));
      initial = answer;
      continue;
    }
    if (!IsDirectory(ctx, answer)) AskCreateDir(ctx, answer);
    return answer;
  }
}

}  // namespace

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

std::string WithDirSeparator(std::string_view dir) {
  std::string out(dir);
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += kDirSeparator;
  return out;
}

void WriteIbbsSample(Context& ctx) {
  Console& con = ctx.con;
  WriteColorLn(con, "");
  const std::string sample[9] = {"66:100/0", "66:100/0", "DADIVIZ", "C:\\FD\\NETMAIL", "C:\\FD\\FILE",
                                 "INFILES",  "OUTFILES", "OUTZIP",  "INZIP"};
  WriteCfgFile(ctx, sample);
  WriteColorLn(con, "`2I created a sample ibbs.cfg for you,read the ibbs setup in the docs.");
  WriteColor(con, "`2You can edit the `%ibbs.cfg `2from the zepcfg config menu. ");
  PauseMore(con);
  EnsureDir(ctx, "outzip");
  EnsureDir(ctx, "inzip");
  const std::string outfiles = UnderStart(ctx, "outfiles");
  WritePathFile(ctx, "opath.dat", outfiles);
  EnsureDir(ctx, outfiles);
  const std::string infiles = UnderStart(ctx, "infiles");
  WritePathFile(ctx, "mpath.dat", infiles);
  EnsureDir(ctx, infiles);
}

void RunIbbsDialogue(Context& ctx) {
  Console& con = ctx.con;
  WriteColor(con, "`$Creating now...");
  PauseMs(ctx.clock, 1500);
  WriteColorLn(con, "");

  std::string lines[9];
  lines[0] = AskAddress(ctx, "1", "`2Enter your net address   [`#ie: 66:100/1`2]   : ",
                        "`2Net Address ", "66:100/100");
  lines[1] = AskAddress(ctx, "2", "`2Enter the TO net address [`#ie: 66:100/0`2]  : ",
                        "`2To Net Address ", "66:100/0");
  for (;;) {
    WriteColor(con, "`5[`$3`5] ");
    WriteColor(con, "`2Enter the door's name : ");
    std::string answer = Ask(ctx, kDoorNameField, kDefaultDoor);
    if (answer == kNoAnswer) continue;
    lines[2] = answer.empty() ? std::string(kDefaultDoor) : answer.substr(0, kDoorNameField);
    break;
  }
  lines[3] = AskPath(ctx, "`5[`$4`5] `2Enter FULL netmail path [`#ie: C:\\FD\\NETMAIL\\`2] : ",
                     "`2If you do not have a `%frontend`2 or you're not part of a league hit enter ",
                     false);
  lines[4] = AskPath(ctx, "`5[`$5`5]`2Enter FULL incoming files path [`#ie:C:\\FD\\FILE\\`2] : ",
                     "`2If you do not have a `%frontend`2 or you're not part of a league hit `%enter`2",
                     true);

  // The work directories always lie under the game's directory.
  const char* const names[4] = {"infiles", "outfiles", "outzip", "inzip"};
  for (int i = 0; i < 4; ++i) {
    lines[5 + i] = UnderStart(ctx, names[i]);
    EnsureDir(ctx, lines[5 + i]);
  }
  WritePathFile(ctx, "mpath.dat", lines[5]);
  WritePathFile(ctx, "opath.dat", lines[6]);
  // Paths are written as they are on disk: in upper case a Linux path names
  // another directory.
  WriteCfgFile(ctx, lines);
}

IbbsConfig ParseIbbsConfig(const Context& ctx) {
  IbbsConfig cfg;
  cfg.StartDir = WithDirSeparator(ctx.cwd);
  std::vector<std::string> lines = ReadTextLines(ctx, kIbbsCfg, 9);
  lines.resize(9);
  cfg.OwnAddress = lines[0];
  cfg.ToAddress = lines[1];
  cfg.DoorName = lines[2];
  cfg.NetmailPath = lines[3];
  cfg.IncomingPath = lines[4];
  cfg.InfilesDir = WithDirSeparator(lines[5]);
  cfg.OutfilesDir = WithDirSeparator(lines[6]);
  cfg.OutzipDir = WithDirSeparator(lines[7]);
  cfg.InzipDir = WithDirSeparator(lines[8]);
  return cfg;
}

IbbsConfig ReadIbbsConfig(Context& ctx) {
  IbbsConfig cfg = ParseIbbsConfig(ctx);
  for (const std::string* dir : {&cfg.InfilesDir, &cfg.OutfilesDir, &cfg.OutzipDir, &cfg.InzipDir}) {
    // A line with control characters is a garbled file, not a name to make.
    if (!HasControlByte(*dir) && !IsDirectory(ctx, *dir)) MakeDirChain(ctx, *dir);
  }
  return cfg;
}

IbbsConfig LoadIbbsConfig(Context& ctx) {
  // Nothing is written until the answers are complete, and then the file
  // whole in one step: a dialogue broken off leaves no IBBS.CFG, and the
  // next run asks again. An empty one (as a broken-off dialogue of earlier
  // versions left it) holds no setting and is asked for again too.
  if (!FileExists(ctx, kIbbsCfg) || FileSizeOf(ctx, kIbbsCfg).size == 0) CreateIbbsConfig(ctx);
  return ReadIbbsConfig(ctx);
}

void CreateIbbsConfig(Context& ctx) {
  ctx.con.ClrScr();
  WriteColor(ctx.con, "`9Your `$IBBS.CFG `9doesn't exist create it now [`%Y`9] : ");
  KeyChoice answer = ReadKeyFrom(ctx.con, "YN\r\n");
  if (answer.key == 'N') {
    WriteIbbsSample(ctx);
  } else {
    RunIbbsDialogue(ctx);
  }
}

}  // namespace zep
