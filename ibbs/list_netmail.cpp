// Run mode READ: each stored message on a screen of its own.
#include "console/color.h"
#include "console/text.h"
#include "files/dos_path.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "net_message.h"

namespace zep {

void ListNetmail(Context& ctx, const IbbsConfig& cfg) {
  Console& con = ctx.con;
  // With no netmail path set, the mode returns before it touches the screen.
  if (IsNoPath(cfg.NetmailPath)) return;
  const std::string prefix = PathPrefix(ctx, cfg.NetmailPath);
  NetMessage msg;
  for (const std::string& path : ListPattern(ctx, prefix + "*.MSG")) {
    con.ClrScr();
    con.SetForeground(9);
    // When the path has no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // shown.
    con.Write("Message: " + path.substr(path.rfind('/') + 1));
    ReadListedMessage(path, msg);
    con.WriteLn();
    con.WriteLn("From: " + msg.FromName + "  " + IntToStr(msg.OrigNet) + "/" + IntToStr(msg.OrigNode));
    con.WriteLn("To  : " + msg.ToName + "  " + IntToStr(msg.DestNet) + "/" + IntToStr(msg.DestNode));
    con.WriteLn("Date/Time: " + msg.DateTime);
    con.WriteLn("Subject: " + msg.Subject);
    con.WriteLn("Attr: " + IntToStr(msg.Attribute));
    // One line for each set bit, lowest first: an Attribute of 5 lists the names of bits 0 and 2.
    for (int bit = 0; bit < 16; ++bit) {
      if (msg.Attribute & (1u << bit)) con.WriteLn(AttributeName(bit));
    }
    con.Write(std::string(80, static_cast<char>(254)));
    // The text scrolls in a window below the head.
    con.Window(1, con.CursorRow(), 80, 25);
    for (int n = 1; n <= msg.LineCount; ++n) con.WriteLn(msg.Line(n));
    // An extended key arrives as 0 followed by its scan code. Without the second read, that code
    // would dismiss the next message unseen.
    if (con.ReadKey() == 0) con.ReadKey();
    // Back to the full screen, or the next ClrScr would clear only the text window.
    con.Window(1, 1, 80, 25);
  }
}

}  // namespace zep
