// A board's game directory for zepibbs tests: IBBS.CFG with the mailer's
// netmail and inbound directories and the four work directories, all under
// the test's directory, and the archivers found along PATH.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "files/test_dir.h"
#include "ibbs/ibbs_config.h"
#include "ibbs/net_address.h"
#include "ibbs/net_message.h"
#include "records/site_record.h"

namespace zep {

// The directory of the built programs (pkzip, pkunzip...).
inline std::string BuiltBinDir() {
  const char* dir = std::getenv("ZEP_BIN_DIR");
  return dir != nullptr ? dir : "";
}

// The screen record without line breaks and blanks: long paths wrap at
// column 80 (and a blank there is lost at the end of its row).
inline std::string Flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\n' && c != ' ') out += c;
  }
  return out;
}

class IbbsBoard : public TestDir {
 protected:
  void SetUp() override { Configure("66:100/1", "66:100/0"); }

  // IBBS.CFG of this board; the archivers are the built ones.
  void Configure(const std::string& own, const std::string& to,
                 const std::string& door = "Zuzazod & Ivivu") {
    for (const char* d : {"net", "in", "data", "ansi", "infiles", "outfiles", "outzip", "inzip"}) {
      Mkdir(d);
    }
    const std::string d = ctx.cwd;
    Write("IBBS.CFG", own + "\r\n" + to + "\r\n" + door + "\r\n" + d + "/net/\r\n" + d + "/in/\r\n" +
                          d + "/infiles\r\n" + d + "/outfiles\r\n" + d + "/outzip\r\n" + d +
                          "/inzip\r\n");
    cfg = LoadIbbsConfig(ctx);
    ctx.env.Set("PATH", BuiltBinDir() + ":/usr/bin:/bin");
  }

  // A stand-in archiver in fake/ that runs the shell text, first on PATH.
  void FakeArchiver(const std::string& name, const std::string& body) {
    Mkdir("fake");
    Write("fake/" + name, "#!/bin/sh\n" + body + "\n");
    chmod(P("fake/" + name).c_str(), 0755);
    ctx.env.Set("PATH", P("fake") + ":/usr/bin:/bin");
  }

  // site.dat with one record per address.
  void Sites(const std::vector<std::string>& addresses) {
    std::string all;
    for (size_t i = 0; i < addresses.size(); ++i) {
      SiteRecord s;
      s.SetBbsName("Board " + std::to_string(i));
      s.SetNodeNumber(addresses[i]);
      all.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    }
    Write("site.dat", all);
  }

  // A game message from sender to this board as another board's zepibbs
  // writes it, attaching name.
  void GameMessage(const std::string& file, const std::string& sender, const std::string& subject,
                   const std::string& to_address = "66:100/1",
                   const std::string& door = "Zuzazod & Ivivu",
                   const std::string& tid_door = "Zuzazod & Ivivu") {
    NetMessage m;
    m.FromName = door;
    m.ToName = door;
    m.Subject = subject;
    // The header's origin and destination as the sending board writes them.
    if (const auto from = ParseNetAddress(sender)) {
      m.OrigNet = from->net;
      m.OrigNode = from->node;
    }
    if (const auto dest = ParseNetAddress(to_address)) {
      m.DestNet = dest->net;
      m.DestNode = dest->node;
    }
    m.LineCount = 4;
    m.Line(1) = "\x01IBBS: " + to_address + " " + sender + " \n\r";
    m.Line(2) = "\x01INTL " + to_address + " " + sender + " \n\r";
    m.Line(3) = "\x01" "FLAGS DIR KFS\n\r";
    m.Line(4) = "\x01TID: IBBS / " + tid_door + "\n\r";
    WriteNetMessage(ctx, P("net/" + file), m);
  }

  // Another run in the same directory, on its own console.
  Context Other(TestConsole& console) {
    return Context{.con = console, .clock = clock, .cwd = ctx.cwd, .program_dir = ctx.program_dir, .env = ctx.env};
  }

  IbbsConfig cfg;
};

}  // namespace zep
