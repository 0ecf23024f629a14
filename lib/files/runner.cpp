#include "runner.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>

#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/process.h"
#include "host/work_files.h"

namespace zep {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

// The one case-insensitive comparison of the system (ASCII letters only).
bool IEquals(std::string_view a, std::string_view b) { return SameNameIgnoringCase(a, b); }

// Where a command processor's path or a redirection's file name ends. The
// DOS set without '/', which on Linux separates directories.
bool IsSeparator(char c) {
  return std::string_view(";,=+\"[]|<> \t").find(c) != std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// The environment the runner reads its variables from: the private one
// while it exists, else the program's.
std::optional<std::string> Var(const Context& ctx, std::string_view name) {
  if (ctx.children.private_env) return ctx.children.private_env->Get(name);
  return ctx.env.Get(name);
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string r = dir;
  if (r.back() != '/') r += '/';
  r += name;
  return r;
}

// A candidate file in a directory (host path), found in any letter case.
std::optional<std::string> Candidate(const std::string& dir, std::string_view file, bool need_run_bit) {
  auto found = FindEntry(Join(dir, file));
  if (!found) return std::nullopt;
  struct stat st {};
  if (stat(found->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  if (need_run_bit && ((st.st_mode & 0111) == 0 || !RunsOnThisHost(*found))) return std::nullopt;
  return found;
}

// The extension of a file name: from its last point on, without the point;
// nullopt when there is no point.
std::optional<std::string> Extension(std::string_view file) {
  auto dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(file.substr(dot + 1));
}

// A file name as an executable: the name itself, and for .EXE and .COM the
// name without the extension too.
std::optional<std::string> FindExecutable(const std::string& dir, std::string_view file) {
  if (auto hit = Candidate(dir, file, true)) return hit;
  auto ext = Extension(file);
  if (ext && (IEquals(*ext, "EXE") || IEquals(*ext, "COM")))
    return Candidate(dir, file.substr(0, file.size() - ext->size() - 1), true);
  return std::nullopt;
}

// Steps 3 and 4 of the look-up in one directory.
ProgramLookup LookInDirectory(const std::string& dir, std::string_view file) {
  if (auto ext = Extension(file)) {
    if (IEquals(*ext, "BAT")) {
      if (auto hit = Candidate(dir, file, false)) return {kProgramBatch, *hit};
    } else if (auto hit = FindExecutable(dir, file)) {
      return {kProgramExecutable, *hit};
    }
    return {};
  }
  std::string f(file);
  if (auto hit = FindExecutable(dir, f + ".COM")) return {kProgramExecutable, *hit};
  if (auto hit = FindExecutable(dir, f + ".EXE")) return {kProgramExecutable, *hit};
  if (auto hit = Candidate(dir, f + ".BAT", false)) return {kProgramBatch, *hit};
  return {};
}

std::vector<std::string> PathDirectories(const Context& ctx) {
  return SearchPathDirectories(ctx, Var(ctx, "PATH").value_or(""));
}

struct ParsedName {
  int error = 0;      // the look-up's negative result, 0 when usable
  std::string dir;    // host directory, found in any letter case
  std::string file;   // the file-name part
  bool bare = false;  // neither drive nor directory
};

ParsedName ParseName(const Context& ctx, std::string_view name) {
  ParsedName p;
  std::string_view rest = name;
  bool drive = false;
  if (rest.size() >= 2 && rest[1] == ':') {
    unsigned char d = static_cast<unsigned char>(Upper(rest[0]));
    if (d < 0x41 || d > 0x5F) {
      p.error = -4;
      return p;
    }
    drive = true;
  }
  auto slash = rest.find_last_of("\\/");
  std::string_view dir_part = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash + 1);
  if (slash == std::string_view::npos && drive) dir_part = rest.substr(0, 2);
  p.file = std::string(rest.substr(dir_part.size()));
  p.bare = dir_part.empty();
  if (p.file.empty() || p.file.find_first_of("*?") != std::string::npos) {
    p.error = -3;
    return p;
  }
  if (dir_part.size() > PATH_MAX) {
    p.error = -5;
    return p;
  }
  std::string host_dir = HostPath(ctx, dir_part.empty() ? std::string_view(".") : dir_part);
  auto found = FindEntry(host_dir);
  struct stat st {};
  if (!found) {
    p.error = -2;
    return p;
  }
  if (stat(found->c_str(), &st) != 0) {
    p.error = (errno == ENOENT || errno == ENOTDIR) ? -2 : -6;
    return p;
  }
  if (!S_ISDIR(st.st_mode)) {
    p.error = -2;
    return p;
  }
  p.dir = *found;
  return p;
}

std::string ShellQuote(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  r += '\'';
  return r;
}

// The command line that runs a batch file: the command processor reads it
// as a script (so it needs no run bit of its own) with the parameters, split
// at blanks as for a program and each one quoted, as its positional
// parameters: no word of them is ever run as a command or expanded.
std::string BatchCommand(const std::string& path, std::string_view params) {
  std::string cmd = "set --";
  for (const auto& arg : SplitParameters(params)) cmd += " " + ShellQuote(arg);
  return cmd + "; . " + ShellQuote(path);
}

// The command processor: COMSPEC when it names a program, else /bin/sh.
void FindShell(Context& ctx) {
  ChildState& st = ctx.children;
  if (st.shell_searched) return;
  st.shell_searched = true;
  std::string_view comspec;
  std::string value = Var(ctx, "COMSPEC").value_or("");
  comspec = TrimLeft(value);
  std::string args;
  auto sep = std::find_if(comspec.begin(), comspec.end(), IsSeparator);
  if (sep != comspec.end()) {
    size_t at = static_cast<size_t>(sep - comspec.begin());
    args = std::string(TrimLeft(comspec.substr(at)).substr(0, 128));
    comspec = comspec.substr(0, at);
    if (!args.empty()) args += ' ';
  }
  if (!comspec.empty()) {
    ProgramLookup hit = LookUpProgram(ctx, comspec);
    if (hit.kind == kProgramExecutable) {
      st.shell = hit.path;
      st.shell_args = args;
      return;
    }
  }
  if (auto sh = Candidate("/bin", "sh", true)) {
    st.shell = *sh;
    st.shell_args.clear();
  }
}

// The redirections of a parameter string, cut out of it.
struct Redirections {
  std::optional<Redirection> in, out, err;
};

// The file name of a redirection as a host path, found in any letter case
// when it exists.
std::string RedirectionPath(const Context& ctx, std::string_view name, Redirection::Mode mode) {
  std::string host = HostPath(ctx, name);
  if (mode == Redirection::Mode::kCreate) {
    RemoveCaseTwins(host);
    return PathToCreate(host);
  }
  if (auto found = FindEntry(host)) return *found;
  return PathToCreate(host);
}

bool CutRedirections(const Context& ctx, std::string& params, Redirections& r) {
  std::string out;
  size_t i = 0;
  while (i < params.size()) {
    char c = params[i];
    if (c != '<' && c != '>') {
      out += c;
      ++i;
      continue;
    }
    std::optional<Redirection>* slot;
    Redirection::Mode mode;
    if (c == '<') {
      slot = &r.in;
      mode = Redirection::Mode::kRead;
      i += 1;
    } else if (params.compare(i, 3, ">&>") == 0) {
      slot = &r.err;
      mode = Redirection::Mode::kAppend;
      i += 3;
    } else if (params.compare(i, 2, ">&") == 0) {
      slot = &r.err;
      mode = Redirection::Mode::kCreate;
      i += 2;
    } else if (params.compare(i, 2, ">>") == 0) {
      slot = &r.out;
      mode = Redirection::Mode::kAppend;
      i += 2;
    } else {
      slot = &r.out;
      mode = Redirection::Mode::kCreate;
      i += 1;
    }
    while (i < params.size() && IsBlank(params[i])) ++i;
    size_t start = i;
    while (i < params.size() && !IsSeparator(params[i])) ++i;
    if (i == start || slot->has_value()) return false;
    *slot = Redirection{RedirectionPath(ctx, std::string_view(params).substr(start, i - start), mode), mode};
  }
  params = std::move(out);
  return true;
}

// Arguments for the command processor: words up to its "/C" (or "-c"),
// which becomes "-c" followed by the rest of the line as one argument.
std::vector<std::string> ShellArguments(std::string_view params) {
  std::vector<std::string> args;
  std::string_view rest = TrimLeft(params);
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest = rest.substr(end);
    if (IEquals(word, "/c") || IEquals(word, "-c")) {
      args.emplace_back("-c");
      if (!rest.empty()) rest.remove_prefix(1);  // the one blank after the switch
      args.emplace_back(rest);
      return args;
    }
    for (auto& a : SplitParameters(word)) args.push_back(std::move(a));
    rest = TrimLeft(rest);
  }
  return args;
}

std::vector<std::string> ChildEnvironment(const Context& ctx, bool pass_env) {
  if (pass_env && ctx.children.private_env) return ctx.children.private_env->Entries();
  return ctx.env.Entries();
}

// Starts the child with the terminal handed over, waits, and gives the
// screen back. A child that died of an interrupt or a termination signal,
// or a termination signal that reached us while it ran, ends the caller the
// same way, after the caller's unfinished work files are removed.
ChildRun StartAndWait(Context& ctx, const ProcessSpec& child) {
  ctx.con.Suspend();
  ChildRun run = ctx.processes.StartAndWait(child);
  if (run.spawn.failure == SpawnResult::Failure::kNone) ctx.children.last_exit_code = run.status;
  ctx.con.Resume();
  ForgetDirectoryListings();  // the child may have written anywhere
  int sig = run.termination;
  if (sig == 0 && run.spawn.failure == SpawnResult::Failure::kNone &&
      (run.status == kSignalled + SIGINT || run.status == kSignalled + SIGTERM))
    sig = run.status - kSignalled;
  if (sig != 0) {
    RemoveWorkFiles();
    throw ProgramExit{128 + sig, {}, sig};
  }
  return run;
}

}  // namespace

std::vector<std::string> SplitParameters(std::string_view params) {
  std::vector<std::string> args;
  std::string cur;
  bool in_word = false, quoted = false;
  for (char c : params) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (IsBlank(c) && !quoted) {
      if (in_word) args.push_back(std::move(cur));
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) args.push_back(std::move(cur));
  return args;
}

ProgramLookup LookUpProgram(Context& ctx, std::string_view name) {
  if (name.empty()) {
    FindShell(ctx);
    if (ctx.children.shell.empty()) return {-7, {}};
    return {kProgramShell, ctx.children.shell};
  }
  ParsedName p = ParseName(ctx, name);
  if (p.error != 0) return {p.error, {}};
  ProgramLookup hit = LookInDirectory(p.dir, p.file);
  if (hit.kind != kProgramNotFound || !p.bare) return hit;
  for (const auto& dir : PathDirectories(ctx)) {
    hit = LookInDirectory(dir, p.file);
    if (hit.kind != kProgramNotFound) return hit;
  }
  return {};
}

uint16_t RunProgram(Context& ctx, std::string_view program, std::string_view params,
                    uint16_t swap_options, uint16_t /*needed_paragraphs*/, bool pass_env) {
  FindShell(ctx);
  ProgramLookup hit = LookUpProgram(ctx, program);
  if (hit.kind <= 0) return static_cast<uint16_t>(kRunNotFound + (-hit.kind));

  bool via_shell = hit.kind == kProgramBatch || hit.kind == kProgramShell;
  if (via_shell && ctx.children.shell.empty()) return kRunNoShell;
  // The redirections come out of the command processor's own arguments and
  // the caller's parameters before a batch file's line is built from them,
  // so neither the batch file's path nor its quoted parameters are read as
  // redirections.
  std::string head = via_shell ? ctx.children.shell_args : std::string();
  std::string tail(params);
  Redirections redir;
  if ((head + tail).find_first_of("<>") != std::string::npos &&
      (!CutRedirections(ctx, head, redir) || !CutRedirections(ctx, tail, redir)))
    return kRunBadRedirection;
  std::string line = head + (hit.kind == kProgramBatch ? "/c " + BatchCommand(hit.path, tail) : tail);

  ProcessSpec child;
  child.program = via_shell ? ctx.children.shell : hit.path;
  child.argv.push_back(child.program);
  std::vector<std::string> args = via_shell ? ShellArguments(line) : SplitParameters(line);
  child.argv.insert(child.argv.end(), args.begin(), args.end());
  child.env = ChildEnvironment(ctx, pass_env);
  child.cwd = ctx.cwd;
  child.in = redir.in;
  child.out = redir.out;
  child.err = redir.err;

  ChildRun o = StartAndWait(ctx, child);
  switch (o.spawn.failure) {
    case SpawnResult::Failure::kRedirection:
      return static_cast<uint16_t>(kRunBadRedirection + (o.spawn.error & 0xFF));
    case SpawnResult::Failure::kStart:
      return static_cast<uint16_t>(kRunStartFailed + (o.spawn.error & 0xFF));
    case SpawnResult::Failure::kNone:
      break;
  }
  if (swap_options == 0) {
    // The child took the caller's place: the caller ends with its code.
    EndProgram(o.status >= kSignalled ? 128 + (o.status - kSignalled) : o.status);
  }
  return static_cast<uint16_t>(o.status);
}

void RunFound(Context& ctx, std::string_view name, std::string_view args) {
  std::string found = FindOnPath(ctx, name);
  if (found.empty()) return;
  RunProgram(ctx, found, args, kSwapAll, kAlwaysSwap, true);
}

void RunShellCommand(Context& ctx, std::string_view command) {
  SaveScreen(ctx);
  // The empty program is the command processor (COMSPEC, else /bin/sh).
  RunProgram(ctx, "", "/C " + std::string(command), kSwapAll, kAlwaysSwap, true);
  RestoreScreen(ctx);
}

uint16_t RunDirect(Context& ctx, std::string_view name, std::string_view params) {
  ParsedName p = ParseName(ctx, name);
  if (p.error != 0) return 2;
  auto look = [&](const std::string& file) -> ProgramLookup {
    std::vector<std::string> dirs{p.dir};
    if (p.bare) {
      auto path_dirs = PathDirectories(ctx);
      dirs.insert(dirs.end(), path_dirs.begin(), path_dirs.end());
    }
    for (const auto& dir : dirs) {
      auto ext = Extension(file);
      if (ext && IEquals(*ext, "BAT")) {
        if (auto hit = Candidate(dir, file, false)) return {kProgramBatch, *hit};
      } else if (auto hit = FindExecutable(dir, file)) {
        return {kProgramExecutable, *hit};
      }
    }
    return {};
  };
  ProgramLookup hit;
  if (p.file.find('.') != std::string::npos) {
    hit = look(p.file);
  } else {
    for (const char* ext : {".BAT", ".COM", ".EXE"}) {
      hit = look(p.file + ext);
      if (hit.kind != kProgramNotFound) break;
    }
  }
  if (hit.kind == kProgramNotFound) return 2;

  ProcessSpec child;
  if (hit.kind == kProgramBatch) {
    FindShell(ctx);
    if (ctx.children.shell.empty()) return 2;
    child.program = ctx.children.shell;
    child.argv.push_back(child.program);
    std::string line = ctx.children.shell_args + "/C " + BatchCommand(hit.path, params);
    auto args = ShellArguments(line);
    child.argv.insert(child.argv.end(), args.begin(), args.end());
  } else {
    child.program = hit.path;
    child.argv.push_back(child.program);
    auto args = SplitParameters(params);
    child.argv.insert(child.argv.end(), args.begin(), args.end());
  }
  child.env = ChildEnvironment(ctx, true);
  child.cwd = ctx.cwd;
  ChildRun o = StartAndWait(ctx, child);
  if (o.spawn.failure != SpawnResult::Failure::kNone) return static_cast<uint16_t>(o.spawn.error);
  return 0;
}

uint16_t LastChildExitCode(const Context& ctx) {
  return static_cast<uint16_t>(ctx.children.last_exit_code);
}

// The name up to and including "=" is upper-cased. A name already present
// is replaced (result 0), or removed when nothing follows the "=" (result
// 0). A new name with a value is added at the end (result: the new count of
// entries); a new name without a value changes nothing (result: the length
// of the string). A string without "=" changes nothing (result 0).
uint16_t SetChildVariable(Context& ctx, std::string_view assignment) {
  auto eq = assignment.find('=');
  if (eq == std::string_view::npos) return 0;
  auto& env = ctx.children.private_env;
  if (!env) env = ctx.env;
  const std::string name = UpperAscii(assignment.substr(0, eq));
  const std::string_view value = assignment.substr(eq + 1);
  if (env->Get(name)) {
    if (value.empty())
      env->Unset(name);
    else
      env->Set(name, value);
    return 0;
  }
  if (value.empty()) return static_cast<uint16_t>(assignment.size());
  env->Set(name, value);
  return static_cast<uint16_t>(env->Entries().size());
}

void SaveScreen(Context& ctx) { ctx.children.saved_screen = ctx.con.SaveScreen(); }

void RestoreScreen(Context& ctx) {
  if (ctx.children.saved_screen) ctx.con.RestoreScreen(*ctx.children.saved_screen);
}

}  // namespace zep
