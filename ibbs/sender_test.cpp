#include "sender.h"

#include <gtest/gtest.h>

#include "arrival_config.h"
#include "ibbs_config.h"
#include "net_message.h"

namespace zep {
namespace {

TEST(SameAddress, ComparesParsedAddresses) {
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"66:100/1", "66:100/1", true},   {"66:100/1.0", "66:100/1", true}, {" 66:100/1 ", "66:100/1", true},
      {"66:100/01", "66:100/1", true},  {"66:100/1.5", "66:100/1", false}, {"66:100/1", "66:100/10", false},
      {"1:100/1", "66:100/1", false},   {"66:101/1", "66:100/1", false},  {"", "", false},
      {"None", "None", false},          {"66:100/1x", "66:100/1x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameAddress(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A message as the game writes it, then tossed: header origin, INTL (and
// FMPT) lines as given.
NetMessage Message(const std::string& ident_from, int16_t orig_net, int16_t orig_node,
                   const std::string& intl, const std::string& fmpt = {}) {
  NetMessage m;
  m.OrigNet = orig_net;
  m.OrigNode = orig_node;
  m.Line(1) = "\x01IBBS: 66:100/0 " + ident_from + " \n\r";
  int n = 2;
  if (!intl.empty()) m.Line(n++) = "\x01INTL " + intl + " \n\r";
  if (!fmpt.empty()) m.Line(n++) = "\x01" "FMPT " + fmpt + "\r";
  m.Line(n) = "\x01TID: IBBS / Zuzazod & Ivivu\n\r";
  m.LineCount = static_cast<int16_t>(n);
  return m;
}

TEST(SenderOf, TheIdentificationHeaderAndIntlNameOneBoard) {
  const struct {
    NetMessage msg;
    const char* sender;  // nullptr: refused
    const char* fault;
  } cases[] = {
      {Message("66:100/2", 100, 2, "66:100/0 66:100/2"), "66:100/2", ""},
      {Message("66:100/2.0", 100, 2, "66:100/0 66:100/2"), "66:100/2", ""},
      // The game writes the point into INTL; a tosser into FMPT.
      {Message("66:100/2.5", 100, 2, "66:100/0 66:100/2.5"), "66:100/2.5", ""},
      {Message("66:100/2.5", 100, 2, "66:100/0 66:100/2", "5"), "66:100/2.5", ""},
      {Message("66:100/2", 100, 2, ""), "66:100/2", ""},
      // Posing: the identification line says the hub, header and INTL the member.
      {Message("66:100/0", 100, 2, "66:100/1 66:100/2"), nullptr, "its INTL line says 66:100/2"},
      // Posing: header patched, INTL not.
      {Message("66:100/1", 100, 1, "66:100/0 66:100/2"), nullptr, "its INTL line says 66:100/2"},
      // Header left as the member's.
      {Message("66:100/1", 100, 2, "66:100/0 66:100/1"), nullptr, "its header says 66:100/2"},
      {Message("66:100/1", 100, 2, ""), nullptr, "its header says 66:100/2"},
      {Message("66:100/2", 100, 2, "66:100/0 67:100/2"), nullptr, "its INTL line says 67:100/2"},
      {Message("66:100/2", 100, 2, "66:100/0 66:100/2", "3"), nullptr, "its header says 66:100/2.3"},
      {Message("66:100/2.5", 100, 2, "66:100/0 66:100/2.5", "3"), nullptr, "FMPT"},
      {Message("66:100/2", 100, 2, "66:100/0"), nullptr, "its INTL line names no sender"},
      {Message("66:100/2", 100, 2, "66:100/0 66:100/2", "x"), nullptr, "FMPT"},
      {Message("nobody", 100, 2, "66:100/0 66:100/2"), nullptr, "names no net address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg.Line(1) + c.msg.Line(2) + c.msg.Line(3));
    const MessageSender got = SenderOf(c.msg);
    if (c.sender == nullptr) {
      EXPECT_FALSE(got.address);
      EXPECT_NE(got.fault.find(c.fault), std::string::npos) << got.fault;
    } else {
      ASSERT_TRUE(got.address) << got.fault;
      EXPECT_EQ(AddressText(*got.address), c.sender);
    }
  }
}

TEST(SenderRoles, HubAndBoardFilesByParsedAddress) {
  IbbsConfig member;
  member.OwnAddress = "66:100/1";
  member.ToAddress = "66:100/0.0";
  ASSERT_TRUE(HubOf(member));
  IbbsConfig hub = member;
  hub.OwnAddress = "66:100/0";
  EXPECT_FALSE(HubOf(hub));  // a hub sends to itself

  const std::optional<std::string> to = HubOf(member), none;
  EXPECT_TRUE(MayBringHubFiles(std::string("66:100/0"), to));
  EXPECT_TRUE(MayBringHubFiles(std::nullopt, to));  // the sysop's own
  EXPECT_FALSE(MayBringHubFiles(std::string("66:100/2"), to));
  EXPECT_FALSE(MayBringHubFiles(std::string("66:100/0"), none));
  EXPECT_TRUE(MayBringBoardFiles(std::string("66:100/2"), to, "66:100/2 "));
  EXPECT_TRUE(MayBringBoardFiles(std::string("66:100/2"), to, "66:100/2.0"));
  EXPECT_TRUE(MayBringBoardFiles(std::string("66:100/0"), to, "66:100/2"));
  EXPECT_FALSE(MayBringBoardFiles(std::string("66:100/3"), to, "66:100/2"));
}

TEST(SourceFor, TheSendersArrivalDirectoryWhereThereAreAny) {
  IbbsConfig cfg;
  cfg.IncomingPath = "/in/";
  const NetAddress two{66, 100, 2, 0}, three{66, 100, 3, 0};
  const ArchiveSource common = SourceFor({}, two, cfg);
  EXPECT_EQ(common.dir, "/in/");
  EXPECT_FALSE(common.proven);
  const std::vector<ArrivalDir> links = {{two, "/in/from-2", 1}};
  const ArchiveSource own = SourceFor(links, two, cfg);
  EXPECT_EQ(own.dir, "/in/from-2");
  EXPECT_TRUE(own.proven);
  const ArchiveSource unknown = SourceFor(links, three, cfg);
  EXPECT_TRUE(unknown.dir.empty());
  EXPECT_EQ(unknown.fault, "ARRIVAL.CFG names no arrival directory for 66:100/3");
}

}  // namespace
}  // namespace zep
