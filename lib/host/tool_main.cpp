#include <unistd.h>

#include <cerrno>
#include <climits>
#include <exception>
#include <memory>
#include <string>

#include "context.h"
#include "exit.h"
#include "host_console.h"

namespace zep {
namespace {

std::string CurrentDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string ProgramDirectory(const char* argv0) {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string path = n > 0 ? buf.substr(0, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return CurrentDirectory();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int ToolMain(int argc, char** argv, ProgramFn program) {
  std::unique_ptr<Console> con = MakeHostConsole();
  RealClock clock;
  Context ctx{*con, clock, CurrentDirectory(), ProgramDirectory(argc > 0 ? argv[0] : nullptr),
              std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
              Environment::FromProcess()};
  try {
    return RunTool(ctx, program);
  } catch (const std::exception& e) {
    // Nothing the programs expect: still give the terminal back and say why.
    con->Finish();
    con->Report(std::string("Run-time error: ") + e.what());
    return 255;
  }
}

}  // namespace zep
