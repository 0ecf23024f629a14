/*
 * Finds, reads and checks the resource file that lies beside the program. LoadOverlay rules out
 * what cannot be used by its type and size, reads the whole file into memory and hands it to
 * ParseOverlay, which sorts the lines into sections and accepts them only as a complete set. A
 * refusal leaves the caller's resources as they were, so nothing half-read gets out.
 */
#include "overlay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

#include "files/file_system.h"
#include "text_lines.h"

namespace zep::cfg {
namespace {

// Changes only A to Z, so code-page-437 bytes above 127 pass through whatever the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string OverlayPathFor(std::string_view program_path) {
  size_t slash = program_path.rfind('/');
  size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = program_path.rfind('.');
  // The dot must lie behind the first character of the file name: in /opt/zep.d/zepcfg the dot is
  // at 8 and the name starts at 11, so nothing is cut.
  if (dot != std::string_view::npos && dot > base) program_path = program_path.substr(0, dot);
  return std::string(program_path) + ".ovr";
}

bool ParseOverlay(std::string_view contents, OverlayResources* out) {
  const std::vector<std::string> lines = SplitLines(contents);
  if (lines.empty() || lines[0] != kOverlayHeader) return false;
  OverlayResources res;
  enum class In { kNone, kStatus, kPassword, kModule, kHelp } in = In::kNone;
  std::string help_name;
  bool have_status = false, have_password = false, ended = false;
  for (size_t i = 1; i < lines.size() && !ended; ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line[0] == ';') continue;
    if (!line.empty() && line[0] == '@') {
      std::string_view word = line.substr(1);
      std::string_view arg;
      // "@help IBB" splits into the word help and the argument IBB, stored under ibb.
      if (size_t sp = word.find(' '); sp != std::string_view::npos) {
        arg = TrimBlanks(word.substr(sp + 1));
        word = word.substr(0, sp);
      }
      if (word == "status") {
        in = In::kStatus;
      } else if (word == "password") {
        in = In::kPassword;
      } else if (word == "module") {
        in = In::kModule;
      } else if (word == "help" && !arg.empty()) {
        in = In::kHelp;
        help_name = Lower(arg);
        // A second section of the same name adds to the first one's lines.
        res.help[help_name];  // a help screen may be empty
      } else if (word == "end") {
        ended = true;
      } else {
        return false;  // a section this program does not know: not our file
      }
      continue;
    }
    const bool blank = TrimBlanks(line).empty();
    // Blank lines count as text only inside a help screen.
    if (blank && in != In::kHelp) continue;
    switch (in) {
      case In::kNone:
        return false;
      case In::kStatus:
        if (have_status) return false;
        res.status_text = std::string(line);
        have_status = true;
        break;
      case In::kPassword:
        if (have_password) return false;
        res.default_access_password = std::string(TrimBlanks(line));
        have_password = true;
        break;
      case In::kModule: {
        size_t bar = line.find('|');
        if (bar == std::string_view::npos) return false;
        // Only the first bar divides the row; the title keeps its blanks, and a later bar stays in
        // the data file name.
        res.modules.push_back({std::string(line.substr(0, bar)), std::string(TrimBlanks(line.substr(bar + 1)))});
        break;
      }
      case In::kHelp:
        res.help[help_name].emplace_back(line);
        break;
    }
  }
  // Blank lines before the next section are not part of the screen.
  for (auto& [name, text] : res.help)
    while (!text.empty() && TrimBlanks(text.back()).empty()) text.pop_back();
  if (!ended || !have_status || !have_password || res.modules.size() != kBuiltInModules) return false;
  if (out != nullptr) *out = std::move(res);
  return true;
}

OverlayLoad LoadOverlay(const std::string& host_path) {
  OverlayLoad load;
  FileSystem& fs = Fs();
  struct stat st {};
  if (fs.Stat(host_path, &st, true) != 0) {
    load.outcome = errno == ENOENT || errno == ENOTDIR ? OverlayOutcome::kMissing : OverlayOutcome::kUnusable;
    return load;
  }
  // Set ahead of the checks, so that each early return below reports a file that is present but
  // not usable.
  load.outcome = OverlayOutcome::kUnusable;
  if (!S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return load;
  int fd = fs.Open(host_path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return load;
  std::string contents;
  char buf[8192];
  for (;;) {
    ssize_t n = fs.Read(fd, buf, sizeof buf, -1);
    if (n < 0) {
      fs.Close(fd);
      return load;
    }
    if (n == 0) break;
    contents.append(buf, static_cast<size_t>(n));
  }
  fs.Close(fd);
  if (ParseOverlay(contents, &load.resources)) load.outcome = OverlayOutcome::kLoaded;
  return load;
}

}  // namespace zep::cfg
