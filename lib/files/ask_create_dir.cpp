/*
 * Asks whether to create a missing directory and, on yes, has MakeDirChain create it.
 */
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "file_ops.h"
#include "host/context.h"

namespace zep {

void AskCreateDir(Context& ctx, std::string_view path) {
  std::string dir(path);
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  WriteColor(ctx.con, "`$" + UpperAscii(dir) + " `6doesn't exist, create it [`%Y/n`6]: ");
  // Enter is taken too and, as only N refuses, it means yes.
  KeyChoice answer = ReadKeyFrom(ctx.con, "YN\r\n");
  if (answer.key == 'N') {
    WriteColorLn(ctx.con, "`%No`2");
    return;
  }
  WriteColorLn(ctx.con, "`9Yes`2");
  MakeDirChain(ctx, dir);
}

}  // namespace zep
