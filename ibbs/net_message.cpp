#include "net_message.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "ibbs_config.h"
#include "sender.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "host/clock.h"
#include "host/context.h"

namespace zep {
namespace {

// The index is the bit number, so the order is fixed: 0x0193 has bits 0, 1, 4, 7 and 8 set and
// picks five of these names.
constexpr const char* kAttributeNames[16] = {
    "Private Message",
    "Crashmail",
    "Message Was Read",
    "Message Was Sent",
    "File Attatched, Filename(s) In Subject",
    "Forwarded Message",
    "Orphan Message",
    "Kill After It's Sent",
    "Message Originated Here (Local)",
    "Hold",
    "Reserved",
    "File Request, Filename(s) In Subject",
    "Return Receipt Requested",
    "This message is a Return Receipt",
    "Audit Trail Requested",
    "Update Request",
};

constexpr size_t kLineWrap = 79;
constexpr size_t kWrapBlankAfter = 60;
constexpr int kLastTextLine = 98;

std::string HeaderString(const std::vector<uint8_t>& buf, size_t off, size_t width, size_t max) {
  std::string s;
  for (size_t i = off; i < off + width && i < buf.size() && buf[i] != 0; ++i) {
    s += static_cast<char>(buf[i]);
  }
  if (s.size() > max) s.resize(max);
  return s;
}

// Low byte first: E8 03 gives 1000. There is no bounds check, so the buffer must reach past off +
// 1; ParseMessage pads it to a full header first.
uint16_t Word(const std::vector<uint8_t>& buf, size_t off) {
  return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

void PutString(std::string& out, std::string_view s, size_t width) {
  std::string field(s.substr(0, width - 1));
  field.resize(width, '\0');
  out += field;
}

void PutWord(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string_view AttributeName(int bit) { return kAttributeNames[bit & 15]; }

namespace {

// The message a file's bytes (up to the bound) hold.
void ParseMessage(std::vector<uint8_t>& buf, NetMessage& msg);

}  // namespace

void ReadNetMessage(const Context& ctx, std::string_view path, NetMessage& msg) {
  msg = NetMessage{};
  auto file = DosFile::TryOpen(ctx, path, DosFile::Mode::kRead);
  if (!file) {
    msg.FromName = "DELETED";
    return;
  }
  // The whole file (up to the bound) and at least one NUL behind it; a file
  // shorter than the header reads as if its missing bytes were NULs.
  std::vector<uint8_t> buf(std::min<uint64_t>(file->Size(), kMaxMessageFileBytes));
  buf.resize(file->ReadAt(0, buf.data(), buf.size()));
  file->Close();
  ParseMessage(buf, msg);
}

void ReadListedMessage(const std::string& host_path, NetMessage& msg) {
  msg = NetMessage{};
  // That very entry: never a look-up in another letter case, never through a
  // link, never a wait on a FIFO.
  const int fd = Fs().Open(host_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  struct stat st;
  // The type is checked on the open descriptor, so the file tested is the file read.
  if (fd < 0 || Fs().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) Fs().Close(fd);
    msg.FromName = "DELETED";
    return;
  }
  std::vector<uint8_t> buf(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMaxMessageFileBytes));
  size_t got = 0;
  while (got < buf.size()) {
    const ssize_t r = Fs().Read(fd, buf.data() + got, buf.size() - got, static_cast<int64_t>(got));
    // End of file and a read error both stop here; whatever arrived before is still parsed.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  Fs().Close(fd);
  buf.resize(got);
  ParseMessage(buf, msg);
}

namespace {

void ParseMessage(std::vector<uint8_t>& buf, NetMessage& msg) {
  if (buf.size() < kMessageHeaderSize) buf.resize(kMessageHeaderSize, 0);
  buf.push_back(0);

  msg.FromName = HeaderString(buf, 0, 36, 35);
  msg.ToName = HeaderString(buf, 36, 36, 35);
  msg.Subject = HeaderString(buf, 72, 72, 72);
  msg.DateTime = HeaderString(buf, 144, 20, 19);
  msg.DestNode = static_cast<int16_t>(Word(buf, 166));
  msg.OrigNode = static_cast<int16_t>(Word(buf, 168));
  msg.Cost = static_cast<int16_t>(Word(buf, 170));
  msg.OrigNet = static_cast<int16_t>(Word(buf, 172));
  msg.DestNet = static_cast<int16_t>(Word(buf, 174));
  msg.ReplyTo = Word(buf, 184);
  msg.Attribute = Word(buf, 186);
  msg.NextReply = Word(buf, 188);

  int line = 1;
  for (size_t i = kMessageHeaderSize; i < buf.size(); ++i) {
    const uint8_t b = buf[i];
    if (b == 0) break;
    if (b == '\r') {
      ++line;
    } else if (b != '\n' && b != 0x8D) {
      msg.Line(line) += static_cast<char>(b);
    }
    std::string& cur = msg.Line(line);
    // The last blank of a full line is a wrap point only from position 61 on. With 69 letters, a
    // blank and 9 letters, the blank is at index 69, so the 9 letters start the next line and the
    // blank is dropped. Without such a blank the line is simply cut at 79. The moved tail has at
    // most 18 characters, so it cannot fill the next line at once.
    if (cur.size() == kLineWrap) {
      const size_t blank = cur.rfind(' ');
      if (blank != std::string::npos && blank + 1 > kWrapBlankAfter) {
        msg.Line(line + 1) = cur.substr(blank + 1);
        cur.resize(blank);
      }
      ++line;
    }
    if (line > kLastTextLine) {
      msg.Line(99) = "<Error: Too many lines in message>";
      line = 99;
      break;
    }
  }
  // At least 1, even for empty text; 0 is left to messages read as DELETED.
  msg.LineCount = static_cast<int16_t>(line);
}

}  // namespace

void WriteNetMessage(const Context& ctx, std::string_view path, const NetMessage& msg) {
  std::string out;
  PutString(out, msg.FromName, 36);
  PutString(out, msg.ToName, 36);
  PutString(out, msg.Subject.substr(0, std::min<size_t>(msg.Subject.size(), 71)), 72);
  PutString(out, msg.DateTime, 20);
  PutWord(out, 1);  // times read
  for (int16_t v : {msg.DestNode, msg.OrigNode, msg.Cost, msg.OrigNet, msg.DestNet}) {
    PutWord(out, static_cast<uint16_t>(v));
  }
  out.append(8, '\0');  // zones and points
  PutWord(out, msg.ReplyTo);
  PutWord(out, msg.Attribute);
  PutWord(out, msg.NextReply);
  const int count = std::clamp<int>(msg.LineCount, 0, kMaxMessageLines);
  for (int n = 1; n <= count; ++n) {
    const std::string& line = msg.Line(n);
    out += line;
    // A line without its own carriage return gets a blank instead and so runs into the next one
    // when read back; a caller that wants lines kept apart ends them with \r.
    if (line.empty() || line.back() != '\r') out += ' ';
  }
  out += '\0';

  std::string work(path);
  const size_t dot = work.rfind('.');
  const size_t sep = work.find_last_of("\\/");
  // Only a dot in the file name counts: net.x/12 keeps its directory whole, and net/12.msg gives
  // net/12.$$$.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) work.resize(dot);
  work += ".$$$";
  ReplaceFileContents(ctx, path, work, out);
}

int32_t NextMessageNumber(const Context& ctx, std::string_view dir) {
  int64_t highest = 0;
  for (const std::string& entry : ListPattern(ctx, std::string(dir) + "*.msg")) {
    const size_t slash = entry.rfind('/');
    int64_t n = 0;
    for (size_t i = slash + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
      // The cap at each digit lets highest + 1 still fit int32_t. Past it the result stays
      // 2147483647, which may exist already; SendArchive checks for that before it writes.
      n = std::min<int64_t>(n * 10 + (entry[i] - '0'), INT32_MAX - 1);
    }
    highest = std::max(highest, n);
  }
  return static_cast<int32_t>(std::max<int64_t>(highest + 1, 2));
}

std::string MessageDateTime(Clock& clock) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = clock.Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", tm.tm_mday % 100,
                kMonths[tm.tm_mon % 12], tm.tm_year % 100, tm.tm_hour % 100, tm.tm_min % 100,
                tm.tm_sec % 100);
  return text;
}

const std::string* FindMessageLine(const NetMessage& msg, std::string_view key) {
  for (int n = 1; n <= msg.LineCount && n <= kMaxMessageLines; ++n) {
    if (msg.Line(n).find(key) != std::string::npos) return &msg.Line(n);
  }
  return nullptr;
}

namespace {

std::string DoorKey(std::string_view name) { return UpperCaseCp437(TrimChar(name, ' ')); }

}  // namespace

bool ToNameIsDoor(std::string_view to_name, const std::string& door) {
  const std::string got = DoorKey(to_name);
  // The cut comes before the trimming, so a blank left at the end of the 35 characters does not
  // spoil the match.
  return got == DoorKey(door) || got == DoorKey(std::string_view(door).substr(0, 35));
}

bool TidNamesDoor(std::string_view tid, const std::string& door) {
  const std::string up = UpperCaseCp437(tid), want = DoorKey(door);
  const size_t at = up.find("IBBS /");
  if (at == std::string::npos) return false;
  size_t i = at + 6;
  while (i < up.size() && up[i] == ' ') ++i;
  if (up.compare(i, want.size(), want) != 0) return false;
  for (i += want.size(); i < up.size(); ++i) {
    // A longer name that merely begins with the door's is refused here. The cast matters where
    // char is signed: CP437 letters above 0x7F would be negative and pass for control characters.
    if (static_cast<unsigned char>(up[i]) > ' ') return false;
  }
  return true;
}

bool IsGameMessageFor(const NetMessage& msg, const IbbsConfig& cfg) {
  const std::string* ident = FindMessageLine(msg, "IBBS:");
  const std::string* tid = FindMessageLine(msg, "TID");
  return ident != nullptr && ToNameIsDoor(msg.ToName, cfg.DoorName) &&
         SameAddress(GetField(*ident, ' ', 2), cfg.OwnAddress) &&
         (tid == nullptr || TidNamesDoor(*tid, cfg.DoorName));
}

bool IsNoPath(std::string_view value) { return SameNameIgnoringCase(value, "None"); }

std::string PathPrefix(const Context& ctx, std::string_view value) {
  std::string out(value);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && IsDirectory(ctx, out)) {
    out += '/';
  }
  return out;
}

}  // namespace zep
