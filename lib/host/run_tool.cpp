/*
 * Runs a tool's program function and turns a thrown ProgramExit into an exit code.
 */
#include "context.h"
#include "exit.h"

namespace zep {

int RunTool(Context& ctx, ProgramFn program, int* end_signal) {
  int code = 0;
  int signal = 0;
  std::string report;
  try {
    code = program(ctx);
  } catch (const ProgramExit& e) {
    code = e.code;
    report = e.report;
    signal = e.signal;
  }
  // Any other exception type propagates and skips this.
  ctx.con.Finish();
  if (!report.empty()) ctx.con.Report(report);
  if (signal != 0) {
    // Replaces e.code: signal 15 gives 143.
    code = 128 + signal;
    if (end_signal != nullptr) *end_signal = signal;
  }
  return code;
}

}  // namespace zep
