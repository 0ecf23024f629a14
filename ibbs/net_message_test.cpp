/*
 * Checks reading, writing, numbering and listing of stored messages against files built byte by
 * byte. MessageFile supplies a known header, so the reading tests do not depend on the writer, and
 * the writer is checked against raw bytes; an error made the same way on both sides would
 * otherwise go unseen. Apart from the date test, they run in the fixture's directory, and the
 * listing test also feeds keys to its console and reads the transcript.
 */
#include "ibbs/net_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "files/test_dir.h"
#include "ibbs/ibbs_config.h"

namespace zep {
namespace {

using NetMessageTest = TestDir;

// A message file: a header with the given strings, then the text bytes.
std::string MessageFile(const std::string& text, const std::string& to = "Door",
                        const std::string& subject = "subj") {
  // The header starts as 190 NULs, so a string shorter than its field is ended by them, while a
  // subject of 72 characters fills its field to the last byte.
  std::string h(190, '\0');
  h.replace(0, 4, "From");
  h.replace(36, to.size(), to);
  h.replace(72, subject.size(), subject);
  h.replace(144, 19, "07 Mar 97  14:05:09");
  h[166] = 3;                            // destNode
  h[168] = 4;                            // origNode
  h[170] = 11;                           // cost
  h[172] = static_cast<char>(0xE8);      // origNet 1000
  h[173] = 3;
  h[174] = 100;                          // destNet
  h[176] = 9;                            // destZone: not read
  h[184] = 5;                            // replyTo
  h[186] = static_cast<char>(0x93);      // attribute 0x0193
  h[187] = 1;
  h[188] = 6;                            // nextReply
  return h + text;
}

TEST_F(NetMessageTest, ReadsTheHeader) {
  Write("1.msg", MessageFile("hi\0", "Zuzazod & Ivivu", std::string(72, 'S')));
  NetMessage m;
  ReadNetMessage(ctx, "1.msg", m);
  EXPECT_EQ(m.FromName, "From");
  EXPECT_EQ(m.ToName, "Zuzazod & Ivivu");
  EXPECT_EQ(m.Subject, std::string(72, 'S'));  // the field has no NUL: 72 kept
  EXPECT_EQ(m.DateTime, "07 Mar 97  14:05:09");
  EXPECT_EQ(m.DestNode, 3);
  EXPECT_EQ(m.OrigNode, 4);
  EXPECT_EQ(m.Cost, 11);
  EXPECT_EQ(m.OrigNet, 1000);
  EXPECT_EQ(m.DestNet, 100);
  EXPECT_EQ(m.ReplyTo, 5);
  EXPECT_EQ(m.Attribute, 0x0193);
  EXPECT_EQ(m.NextReply, 6);
  EXPECT_EQ(m.LineCount, 1);
  EXPECT_EQ(m.Line(1), "hi");

  // The same NetMessage is used again, so the empty subject also shows that a failed read clears
  // what the last one left.
  ReadNetMessage(ctx, "missing.msg", m);
  EXPECT_EQ(m.FromName, "DELETED");
  EXPECT_EQ(m.Subject, "");
  EXPECT_EQ(m.LineCount, 0);
}

TEST_F(NetMessageTest, TextLinesWrapAndEnd) {
  const std::string l79(79, 'a');
  std::string blank70 = std::string(69, 'b') + " " + std::string(9, 'c');  // blank at 70
  // One position before the first blank that wraps: the line is cut at 79 instead, after 59
  // letters, the blank and 19 of the 40 e's, which leaves 21 for the next.
  std::string blank60 = std::string(59, 'd') + " " + std::string(40, 'e');  // blank at 60
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {std::string(100, 'x'), {std::string(79, 'x'), std::string(21, 'x')}},
      {l79 + "\r", {l79, "", ""}},
      {blank70 + "zz", {std::string(69, 'b'), "ccccccccczz"}},
      // A blank at position 60 or before does not wrap at the blank.
      {blank60, {blank60.substr(0, 79), std::string(21, 'e')}},
      {"a\r\nb\x8d" "c\rd", {"a", "bc", "d"}},
      {"one\rtwo\r", {"one", "two", ""}},
      {"no NUL at the end", {"no NUL at the end"}},
      {"stop\0after", {"stop"}},
  };
  for (const Case& c : cases) {
    Write("m.msg", MessageFile(c.text));
    NetMessage m;
    ReadNetMessage(ctx, "m.msg", m);
    ASSERT_EQ(m.LineCount, static_cast<int16_t>(c.lines.size())) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(m.Line(int(i) + 1), c.lines[i]) << c.text;
  }
}

TEST_F(NetMessageTest, TooManyLinesAndHugeFilesAreBounded) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "\r";
  Write("m.msg", MessageFile(text));
  NetMessage m;
  ReadNetMessage(ctx, "m.msg", m);
  EXPECT_EQ(m.LineCount, 99);
  EXPECT_EQ(m.Line(98), "line 98");
  EXPECT_EQ(m.Line(99), "<Error: Too many lines in message>");

  // A megabyte without a NUL or a line end, and one of line feeds only.
  Write("big.msg", MessageFile(std::string(1 << 20, 'x')));
  // Of the megabyte 65536 bytes are kept. Less the header that is 65346 characters, over 800 lines
  // of 79, so the line limit ends it.
  ReadNetMessage(ctx, "big.msg", m);
  EXPECT_EQ(m.LineCount, 99);
  Write("lf.msg", MessageFile(std::string(1 << 20, '\n')));
  ReadNetMessage(ctx, "lf.msg", m);
  EXPECT_EQ(m.LineCount, 1);
  // Shorter than a header.
  Write("short.msg", "Fro");
  ReadNetMessage(ctx, "short.msg", m);
  EXPECT_EQ(m.FromName, "Fro");
  // Missing header bytes count as NULs, and an empty text is still one line.
  EXPECT_EQ(m.LineCount, 1);
}

TEST_F(NetMessageTest, WriterLayout) {
  NetMessage m;
  m.FromName = std::string(40, 'F');
  m.ToName = "To";
  m.Subject = std::string(72, 'S');
  m.DateTime = "07 Mar 97  14:05:09";
  m.DestNode = 1;
  m.OrigNode = 2;
  m.Cost = 11;
  m.OrigNet = -2;
  m.DestNet = 0x1234;
  m.ReplyTo = 7;
  m.Attribute = 0x0193;
  m.NextReply = 8;
  m.LineCount = 4;
  m.Line(1) = "a";
  m.Line(2) = "b\r";
  m.Line(3) = "";
  m.Line(4) = "\x01TID\n\r";
  WriteNetMessage(ctx, "2.msg", m);
  const std::string f = Read("2.msg");
  // The 12 text bytes are 2 for "a" and its blank, 2 for "b\r", 1 blank for the empty line, 6 for
  // the TID line and 1 for the closing NUL.
  ASSERT_EQ(f.size(), 190u + 12u);
  EXPECT_EQ(f.substr(0, 36), std::string(35, 'F') + '\0');
  EXPECT_EQ(f.substr(36, 36), "To" + std::string(34, '\0'));
  EXPECT_EQ(f.substr(72, 72), std::string(71, 'S') + '\0');  // 71 characters
  EXPECT_EQ(f.substr(144, 20), "07 Mar 97  14:05:09" + std::string(1, '\0'));
  const std::string words = f.substr(164, 26);
  // The -2 is stored as FE FF. Lengths are given because the literals hold NULs, which would
  // otherwise end them early.
  EXPECT_EQ(words, std::string("\x01\x00\x01\x00\x02\x00\x0b\x00\xfe\xff\x34\x12", 12) +
                       std::string(8, '\0') + std::string("\x07\x00\x93\x01\x08\x00", 6));
  EXPECT_EQ(f.substr(190), std::string("a b\r \x01TID\n\r\0", 12));
  EXPECT_EQ(Names(), std::set<std::string>{"2.msg"});  // no work file left
}

TEST_F(NetMessageTest, NextNumberNeverOne) {
  Mkdir("net");
  EXPECT_EQ(NextMessageNumber(ctx, "net/"), 2);
  Write("net/1.msg", "");
  EXPECT_EQ(NextMessageNumber(ctx, "net/"), 2);
  Write("net/7.msg", "");
  Write("net/12.MSG", "");
  Write("net/X.MSG", "");
  Write("net/99.txt", "");
  // 12.MSG counts in spite of its letter case; X.MSG has no digits and gives 0, and 99.txt does
  // not match the pattern.
  EXPECT_EQ(NextMessageNumber(ctx, "net/"), 13);
  Write("net/0020.Msg", "");
  EXPECT_EQ(NextMessageNumber(ctx, "net/"), 21);
  EXPECT_EQ(NextMessageNumber(ctx, "nothere/"), 2);
}

TEST(MessageDateTime, DayMonthYearAndTime) {
  // The date is local time, so the zone is fixed first; this changes the whole process and is not
  // undone here.
  setenv("TZ", "UTC", 1);
  tzset();
  VirtualClock clock(0, 857743509);  // 1997-03-07 14:05:09 UTC
  EXPECT_EQ(MessageDateTime(clock), "07 Mar 97  14:05:09");
  // The year is held as 126 here, counted from 1900, and must come out as 26.
  clock.SetNow(1798761599);  // 2026-12-31 23:59:59
  EXPECT_EQ(MessageDateTime(clock), "31 Dec 26  23:59:59");
}

TEST_F(NetMessageTest, ListNetmailShowsEveryMessageAndItsWholeText) {
  Mkdir("net");
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "text line " + std::to_string(i) + "\r";
  Write("net/3.msg", MessageFile(text));
  Write("net/4.MSG", MessageFile("short"));
  IbbsConfig cfg;
  cfg.NetmailPath = ctx.cwd + "/net";  // a directory without its separator
  con.Type("xy");
  ListNetmail(ctx, cfg);
  con.Finish();
  const auto& t = con.Transcript();
  // 403 is 0x0193 in decimal (256 + 128 + 16 + 2 + 1), so five attribute names follow it, lowest
  // bit first.
  const std::vector<std::string> head = {
      "Message: 3.msg",
      "From: From  1000/4",
      "To  : Door  100/3",
      "Date/Time: 07 Mar 97  14:05:09",
      "Subject: subj",
      "Attr: 403",
      "Private Message",
      "Crashmail",
      "File Attatched, Filename(s) In Subject",
      "Kill After It's Sent",
      "Message Originated Here (Local)",
      std::string(80, '\xfe'),
  };
  // Twelve heading lines, 40 of text and at least one of the next message; asserted first because
  // the loops below index t.
  ASSERT_GE(t.size(), head.size() + 41);
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(t[i], head[i]) << i;
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(t[head.size() + i - 1], "text line " + std::to_string(i));
  EXPECT_EQ(std::count(t.begin(), t.end(), "Message: 4.MSG"), 1);
  EXPECT_EQ(t.back(), "short");
  EXPECT_EQ(AttrForeground(con.At(1, 1).attr), 9);
  EXPECT_EQ(con.KeysLeft(), 0u);
}

}  // namespace
}  // namespace zep
