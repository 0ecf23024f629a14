/*
 * Pins down which texts count as a FidoNet address and which directory settings a mailer may use.
 * The first test needs no files. The second makes one directory and one plain file, so that
 * existing, missing and wrong-kind paths can be told apart.
 */
#include "ibbs/net_address.h"

#include <gtest/gtest.h>

#include "files/test_dir.h"

namespace zep {
namespace {

TEST(ParseNetAddress, WholeAddressesOnly) {
  struct Case {
    const char* text;
    int zone, net, node, point;
  } good[] = {
      {"66:100/0", 66, 100, 0, 0},
      {"66:100/100", 66, 100, 100, 0},
      {"66:100/1.5", 66, 100, 1, 5},
      {"66:100/1.0", 66, 100, 1, 0},
      {"1:2345/678.9", 1, 2345, 678, 9},
      {"0:0/0", 0, 0, 0, 0},
      {"32767:32767/32767.32767", 32767, 32767, 32767, 32767},
  };
  for (const Case& c : good) {
    auto a = ParseNetAddress(c.text);
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(a->zone, c.zone) << c.text;
    EXPECT_EQ(a->net, c.net) << c.text;
    EXPECT_EQ(a->node, c.node) << c.text;
    EXPECT_EQ(a->point, c.point) << c.text;
  }
  // Near misses, such as an absent part, a second point or a stray character. 32768 is one too
  // many for the signed 16-bit fields, and the twenty-digit zone exceeds even 64 bits.
  for (const char* bad : {"None66:100/1", "None", "", "66:100", "66-100/1", "66:100/", ":100/1", "66:/1",
                          "66:100/1.", "66:100/1.5.6", "66:100/1/2", "66:100/1@fidonet", " 66:100/1",
                          "66:100/1 ", "66:100/1\r", "+66:100/1", "-1:100/1", "66:1x0/1", "66:100/32768",
                          "32768:1/1", "1:1/1.32768", "99999999999999999999:1/1"}) {
    EXPECT_FALSE(ParseNetAddress(bad)) << bad;
  }
}

using MailerDirTest = TestDir;

TEST_F(MailerDirTest, AnExistingDirectoryByItsFullPath) {
  Mkdir("Net");
  Write("file", "x");
  std::string dos = "C:" + ctx.cwd + "\\Net\\";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  struct Case {
    std::string value;
    MailerDirFault fault;
  } cases[] = {
      {P("Net"), MailerDirFault::kNone},
      {P("Net/"), MailerDirFault::kNone},
      {P("net"), MailerDirFault::kNone},  // any letter case, as DOS names
      {dos, MailerDirFault::kNone},
      {"", MailerDirFault::kEmpty},
      {"Net", MailerDirFault::kRelative},
      {"None66:100/0", MailerDirFault::kRelative},
      {"C:Net", MailerDirFault::kRelative},
      {"/", MailerDirFault::kRoot},
      {"C:\\", MailerDirFault::kRoot},
      {P("gone"), MailerDirFault::kMissing},
      {P("file"), MailerDirFault::kNotDirectory},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckMailerDir(ctx, c.value), c.fault) << c.value;
  EXPECT_EQ(Names(), (std::set<std::string>{"Net", "file"}));  // nothing made
}

}  // namespace
}  // namespace zep
