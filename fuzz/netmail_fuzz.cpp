// A stored netmail message as any mailer or board may leave it: the header
// strings up to their first NUL and cut to 35, 35, 72 and 19 characters,
// the words at their offsets, and the text from offset 190 read by its rule
// (NUL ends it, CR starts the next line, LF and soft CR go, a line wraps at
// 79 characters behind its last blank when that stands after position 60,
// more than 98 lines end with the error line). Then the message is written
// back and read again: the header comes back as it was (the subject cut to
// 71 characters).
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "ibbs/net_message.h"

namespace {

struct Model {
  std::string from, to, subject, date;
  uint16_t words[8];  // DestNode, OrigNode, Cost, OrigNet, DestNet, ReplyTo, Attribute, NextReply
  std::vector<std::string> lines;  // lines 1 to LineCount
};

Model Read(std::string_view file) {
  std::string buf(file.substr(0, std::min<size_t>(file.size(), 65536)));
  buf.resize(std::max<size_t>(buf.size(), 190) + 1, '\0');
  auto str = [&](size_t off, size_t width, size_t max) {
    std::string s = buf.substr(off, width);
    s = s.substr(0, s.find('\0'));
    return s.substr(0, std::min(s.size(), max));
  };
  auto word = [&](size_t off) {
    return static_cast<uint16_t>(static_cast<uint8_t>(buf[off]) | (static_cast<uint8_t>(buf[off + 1]) << 8));
  };
  Model m;
  m.from = str(0, 36, 35);
  m.to = str(36, 36, 35);
  m.subject = str(72, 72, 72);
  m.date = str(144, 20, 19);
  const size_t offsets[8] = {166, 168, 170, 172, 174, 184, 186, 188};
  for (int i = 0; i < 8; ++i) m.words[i] = word(offsets[i]);
  std::vector<std::string> lines(101);
  size_t cur = 1;
  for (size_t i = 190; i < buf.size(); ++i) {
    const auto c = static_cast<uint8_t>(buf[i]);
    if (c == 0) break;
    if (c == 13) {
      ++cur;
    } else if (c != 10 && c != 0x8D) {
      lines[cur] += static_cast<char>(c);
    }
    if (lines[cur].size() == 79) {
      size_t blank = lines[cur].rfind(' ');
      if (blank != std::string::npos && blank + 1 > 60) {
        lines[cur + 1] = lines[cur].substr(blank + 1);
        lines[cur].resize(blank);
      }
      ++cur;
    }
    if (cur > 98) {
      lines[99] = "<Error: Too many lines in message>";
      cur = 99;
      break;
    }
  }
  m.lines.assign(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(cur));
  return m;
}

void ExpectHeader(const zep::NetMessage& msg, const Model& m, const char* what) {
  zep::fuzz::ExpectEq(msg.FromName, m.from, what);
  zep::fuzz::ExpectEq(msg.ToName, m.to, what);
  zep::fuzz::ExpectEq(msg.Subject, m.subject, what);
  zep::fuzz::ExpectEq(msg.DateTime, m.date, what);
  const uint16_t got[8] = {static_cast<uint16_t>(msg.DestNode), static_cast<uint16_t>(msg.OrigNode),
                           static_cast<uint16_t>(msg.Cost),     static_cast<uint16_t>(msg.OrigNet),
                           static_cast<uint16_t>(msg.DestNet),  msg.ReplyTo,
                           msg.Attribute,                       msg.NextReply};
  for (int i = 0; i < 8; ++i) zep::fuzz::ExpectEq(got[i], m.words[i], what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  dir.Only("7.msg", data, size);
  zep::NetMessage msg;
  zep::ReadNetMessage(dir.ctx(), dir.Path("7.msg"), msg);

  const Model m = Read(file);
  ExpectHeader(msg, m, "header");
  zep::fuzz::ExpectEq(msg.LineCount, static_cast<long long>(m.lines.size()), "LineCount");
  for (size_t i = 0; i < m.lines.size(); ++i) zep::fuzz::ExpectEq(msg.Lines[i], m.lines[i], "line");
  for (size_t i = m.lines.size(); i < msg.Lines.size(); ++i) {
    zep::fuzz::ExpectEq(msg.Lines[i], "", "line behind LineCount");
  }

  // Written back and read again, the header is the same.
  zep::WriteNetMessage(dir.ctx(), dir.Path("8.msg"), msg);
  zep::NetMessage again;
  zep::ReadNetMessage(dir.ctx(), dir.Path("8.msg"), again);
  Model written = m;
  written.subject = written.subject.substr(0, std::min<size_t>(written.subject.size(), 71));
  ExpectHeader(again, written, "header written back");
  return 0;
}
