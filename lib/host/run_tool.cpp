#include "context.h"
#include "exit.h"

namespace zep {

int RunTool(Context& ctx, ProgramFn program) {
  int code = 0;
  std::string report;
  try {
    code = program(ctx);
  } catch (const ProgramExit& e) {
    code = e.code;
    report = e.report;
  }
  ctx.con.Finish();
  if (!report.empty()) ctx.con.Report(report);
  return code;
}

}  // namespace zep
