// mangen: renders a manual page source of man/ to roff. A source is a small
// text of its own (headings, paragraphs, lists, tables, indented examples,
// `code` and **bold**, as in README.md) with directives that take the facts
// the pages share from one place:
//
//   @name               NAME from the README's table of programs (the row of
//                       the page's program)
//   @synopsis           the "Usage:" line of the program's --help text
//   @help               the --help text's description (up to its exit codes),
//                       without its option lines
//   @options            OPTIONS: the README's block man:options (what
//                       concerns the page's program), then the option lines
//                       of the --help text (indented lines that start with
//                       "-", with the lines that continue them)
//   @readme KEY         the README's block between <!-- man:KEY --> and
//                       <!-- /man:KEY -->, rendered here; in its tables only
//                       what concerns the page's program (a column headed by
//                       its name, a row or a "`name`: text" part naming it or
//                       naming no program at all)
//   @readme KEY text    the same without its tables
//   @readme KEY tables  only its tables
//
//   mangen SOURCE README [HELPFILE] > PAGE
//
// The first line of a source is "<name> <section> [summary]" (the summary
// for pages of files). Anything it cannot find ends it with a line and exit
// code 1, so a README edit that loses a block breaks the build, not a page.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kPrograms = {"dremmick", "plyrupg", "onnowfix", "lgrank", "npcgen",  "zepcfg",
                                            "ddsetup",  "viewer",  "zepibbs",  "pkzip",  "pkunzip"};

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "mangen: " << why << "\n";
  std::exit(1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Text with roff's special characters made plain.
std::string Escape(const std::string& s, bool code) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\e";
    else if (c == '-' && code) out += "\\-";
    else out += c;
  }
  return out;
}

// One line of text: `code` in bold, **bold** in bold, "\|" of a table cell
// as "|".
std::string Inline(std::string s) {
  for (std::string::size_type p; (p = s.find("\\|")) != std::string::npos;) s.replace(p, 2, "|");
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '`') {
      const auto end = s.find('`', i + 1);
      if (end == std::string::npos) Fail("unclosed ` in: " + s);
      out += "\\fB" + Escape(s.substr(i + 1, end - i - 1), true) + "\\fR";
      i = end + 1;
    } else if (s.compare(i, 2, "**") == 0) {
      const auto end = s.find("**", i + 2);
      if (end == std::string::npos) Fail("unclosed ** in: " + s);
      out += "\\fB" + Inline(s.substr(i + 2, end - i - 2)) + "\\fR";
      i = end + 2;
    } else {
      const auto next = s.find_first_of("`*", i + 1);
      const auto stop = next == std::string::npos ? s.size() : next;
      std::string plain = s.substr(i, stop - i);
      if (s[i] == '*') plain = "*";
      out += Escape(plain, false);
      i += plain.size();
    }
  }
  return out;
}

// A line of roff text: a leading '.' or '\'' would be read as a request.
std::string TextLine(const std::string& s) {
  std::string t = Inline(Trim(s));
  if (!t.empty() && (t[0] == '.' || t[0] == '\'')) t = "\\&" + t;
  return t;
}

// Text without its marks: `code` and **bold** plain, a lone '*' (as in
// "*.*") kept.
std::string Plain(std::string s) {
  for (std::string::size_type p; (p = s.find("**")) != std::string::npos;) s.erase(p, 2);
  std::string out;
  for (char c : s)
    if (c != '`') out += c;
  for (std::string::size_type p; (p = out.find("\\|")) != std::string::npos;) out.replace(p, 2, "|");
  return Escape(out, false);
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += "\\|";
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

bool IsProgram(const std::string& name) {
  for (const auto& p : kPrograms)
    if (name == p) return true;
  return false;
}

// The part of a cell that concerns program: the cell is parts separated by
// "; " of which some begin with "`name`, `name` and `name`:"; a part naming
// other programs only is left out, a part naming none is kept. Empty: the
// cell does not concern the program.
std::string ForProgram(const std::string& cell, const std::string& program) {
  static const std::regex head(R"(^((`[a-z]+`)((, | and |, and )`[a-z]+`)*): (.*)$)");
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t p; (p = cell.find("; `", start)) != std::string::npos; start = p + 2) parts.push_back(cell.substr(start, p - start));
  parts.push_back(cell.substr(start));
  std::string kept;
  bool any_named = false;
  for (const auto& part : parts) {
    std::smatch m;
    if (std::regex_match(part, m, head)) {
      std::vector<std::string> names;
      const std::string list = m[1];
      static const std::regex name(R"(`([a-z]+)`)");
      bool all_programs = true, mine = false;
      for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it) {
        all_programs = all_programs && IsProgram((*it)[1]);
        mine = mine || (*it)[1] == program;
      }
      if (all_programs) {
        any_named = true;
        if (mine) kept += (kept.empty() ? "" : "; ") + std::string(m[5]);
        continue;
      }
    }
    if (!any_named || !kept.empty()) kept += (kept.empty() ? "" : "; ") + part;
  }
  return kept;
}

class Renderer {
 public:
  Renderer(std::string program, std::vector<std::string> readme) : program_(std::move(program)), readme_(std::move(readme)) {}

  std::vector<std::string> Block(const std::string& key) const {
    const std::string open = "<!-- man:" + key + " -->", close = "<!-- /man:" + key + " -->";
    std::vector<std::string> block;
    bool in = false, found = false;
    for (const auto& line : readme_) {
      if (Trim(line) == open) {
        in = found = true;
      } else if (Trim(line) == close) {
        in = false;
      } else if (in) {
        block.push_back(line);
      }
    }
    if (!found) Fail("README.md has no block " + open);
    return block;
  }

  // The job of the program from the README's table of programs.
  std::string Job() const {
    for (const auto& line : Block("programs")) {
      if (!StartsWith(line, "|")) continue;
      auto cells = Cells(line);
      if (cells.size() >= 2 && cells[0] == "`" + program_ + "`") return cells[1];
    }
    Fail("the README's table of programs has no row for " + program_);
  }

  // part: "" everything, "text" all but the tables, "tables" only the tables.
  void Render(const std::vector<std::string>& lines, std::ostream& out, bool filter, const std::string& part = "") {
    for (size_t i = 0; i < lines.size();) {
      const std::string& line = lines[i];
      const std::string t = Trim(line);
      if (t.empty() || StartsWith(t, "<!--")) {
        ++i;
      } else if (StartsWith(line, "### ")) {
        out << ".SS " << Plain(line.substr(4)) << "\n";
        ++i;
      } else if (StartsWith(line, "## ")) {
        out << ".SH " << Plain(line.substr(3)) << "\n";
        ++i;
      } else if (StartsWith(t, "@readme ")) {
        std::istringstream words(t.substr(8));
        std::string key, which;
        words >> key >> which;
        Render(Block(key), out, true, which);
        ++i;
      } else if (part == "tables" && !StartsWith(t, "|")) {
        ++i;
      } else if (StartsWith(line, "    ")) {
        out << ".PP\n.RS 4\n.nf\n";
        for (; i < lines.size() && (StartsWith(lines[i], "    ") || Trim(lines[i]).empty()); ++i) {
          if (Trim(lines[i]).empty() && (i + 1 >= lines.size() || !StartsWith(lines[i + 1], "    "))) break;
          std::string code = Escape(lines[i].size() > 4 ? lines[i].substr(4) : "", true);
          if (!code.empty() && (code[0] == '.' || code[0] == '\'')) code = "\\&" + code;
          out << code << "\n";
        }
        out << ".fi\n.RE\n";
      } else if (StartsWith(t, "|")) {
        std::vector<std::vector<std::string>> rows;
        for (; i < lines.size() && StartsWith(Trim(lines[i]), "|"); ++i) rows.push_back(Cells(Trim(lines[i])));
        if (part != "text") Table(rows, out, filter);
      } else if (StartsWith(t, "- ")) {
        std::string item = t.substr(2);
        for (++i; i < lines.size() && StartsWith(lines[i], "  ") && !Trim(lines[i]).empty() &&
                  !StartsWith(Trim(lines[i]), "- ");
             ++i)
          item += " " + Trim(lines[i]);
        out << ".IP \\(bu 2\n" << TextLine(item) << "\n";
      } else {
        // One line of roff a paragraph: bold and code may run over line ends.
        // Its first line is taken whatever it is, so every turn moves on.
        std::string paragraph = Trim(lines[i]);
        for (++i; i < lines.size() && !Trim(lines[i]).empty() && !StartsWith(Trim(lines[i]), "|") &&
                  !StartsWith(Trim(lines[i]), "- ") && !StartsWith(lines[i], "## ") &&
                  !StartsWith(lines[i], "### ") && !StartsWith(lines[i], "    ") &&
                  !StartsWith(Trim(lines[i]), "<!--") && !StartsWith(Trim(lines[i]), "@");
             ++i)
          paragraph += " " + Trim(lines[i]);
        out << ".PP\n" << TextLine(paragraph) << "\n";
      }
    }
  }

 private:
  // A table as tagged paragraphs: the first column the tag, the others the
  // text (headed by their column's name where there are several).
  void Table(std::vector<std::vector<std::string>> rows, std::ostream& out, bool filter) {
    if (rows.size() < 2) Fail("a table without rows");
    std::vector<std::string> header = rows[0];
    rows.erase(rows.begin(), rows.begin() + 2);
    std::vector<size_t> columns;
    for (size_t c = 1; c < header.size(); ++c)
      if (filter && header[c] == "`" + program_ + "`") columns = {c};
    if (columns.empty())
      for (size_t c = 1; c < header.size(); ++c) columns.push_back(c);
    const bool program_table = filter && Trim(header[0]) == "program";
    for (const auto& row : rows) {
      if (row.empty()) continue;
      if (program_table && row[0] != "`" + program_ + "`") continue;
      std::string text;
      for (size_t c : columns) {
        std::string cell = c < row.size() ? row[c] : "";
        if (filter && columns.size() == 1 && header.size() == 2) cell = ForProgram(cell, program_);
        if (cell.empty()) continue;
        if (columns.size() > 1) text += (text.empty() ? "" : "; ") + header[c] + ": ";
        text += cell;
      }
      if (text.empty()) continue;
      out << ".TP\n" << TextLine(row[0]) << "\n" << TextLine(text) << "\n";
    }
  }

  std::string program_;
  std::vector<std::string> readme_;
};

}  // namespace

// The --help text's option lines: "  -x WORD  text" and the lines indented
// further that continue it, as a table of the README's form.
std::vector<std::string> HelpOptions(const std::vector<std::string>& help) {
  std::vector<std::string> rows;
  std::string tag, text;
  auto flush = [&] {
    if (tag.empty()) return;
    std::string cell;
    for (char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
    rows.push_back("| `" + tag + "` | " + cell + " |");
    tag.clear();
    text.clear();
  };
  for (const auto& line : help) {
    if (StartsWith(line, "Exit codes:")) break;
    const bool option = StartsWith(line, "  -");
    if (option) {
      flush();
      const std::string rest = line.substr(2);
      const auto gap = rest.find("  ");
      tag = Trim(rest.substr(0, gap));
      text = gap == std::string::npos ? "" : Trim(rest.substr(gap));
    } else if (!tag.empty() && StartsWith(line, "   ")) {
      text += " " + Trim(line);
    } else {
      flush();
    }
  }
  flush();
  if (!rows.empty()) rows.insert(rows.begin(), {"| option | what it does |", "|---|---|"});
  return rows;
}

bool IsHelpOptionLine(const std::vector<std::string>& help, size_t i) {
  for (size_t j = i + 1; j-- > 0;) {
    if (StartsWith(help[j], "  -")) return true;
    if (!StartsWith(help[j], "   ")) return false;
  }
  return false;
}

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: mangen SOURCE README [HELPFILE]");
  const auto source = ReadLines(argv[1]);
  if (source.empty()) Fail(std::string(argv[1]) + " is empty");
  std::istringstream head(source[0]);
  std::string name, section, summary;
  head >> name >> section;
  std::getline(head, summary);
  summary = Trim(summary);
  Renderer renderer(name, ReadLines(argv[2]));
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  std::ostringstream out;
  out << ".\\\" Made by mangen from man/" << name << "." << section << ".txt and README.md; edit those.\n";
  out << ".TH " << upper << " " << section << " \"\" \"zep-tools\" \"Zuzazod & Ivivu sysop tools\"\n";
  std::vector<std::string> body;
  for (size_t i = 1; i < source.size(); ++i) {
    const std::string t = Trim(source[i]);
    if (t == "@name") {
      body.push_back("## NAME");
      body.push_back("@@name");
    } else if (t == "@help") {
      // The --help text between its Usage line and its exit codes: lines
      // indented by two blanks as they stand, the others as one paragraph.
      if (argc < 4) Fail("@help needs the help file");
      bool in = false;
      const auto help = ReadLines(argv[3]);
      for (size_t k = 0; k < help.size(); ++k) {
        const std::string& line = help[k];
        if (in && IsHelpOptionLine(help, k)) continue;
        if (StartsWith(line, "Usage: ")) {
          in = true;
        } else if (StartsWith(line, "Exit codes:")) {
          break;
        } else if (in && StartsWith(line, "  ")) {
          body.push_back("    " + line.substr(2));
        } else if (in) {
          if (!body.empty() && StartsWith(body.back(), "    ")) body.push_back("");
          body.push_back(line);
        }
      }
      body.push_back("");
    } else if (t == "@options") {
      if (argc < 4) Fail("@options needs the help file");
      body.push_back("## OPTIONS");
      body.push_back("@readme options tables");
      for (const auto& row : HelpOptions(ReadLines(argv[3]))) body.push_back(row);
      body.push_back("");
    } else if (t == "@synopsis") {
      if (argc < 4) Fail("@synopsis needs the help file");
      std::string usage;
      for (const auto& line : ReadLines(argv[3]))
        if (StartsWith(line, "Usage: ")) usage = line.substr(7);
      if (usage.empty()) Fail(std::string(argv[3]) + " has no Usage: line");
      body.push_back("## SYNOPSIS");
      body.push_back("@@synopsis " + usage);
    } else {
      body.push_back(source[i]);
    }
  }
  // The two generated lines are written as they are; everything else rendered.
  std::vector<std::string> chunk;
  auto flush = [&] {
    renderer.Render(chunk, out, false);
    chunk.clear();
  };
  for (const auto& line : body) {
    if (line == "@@name") {
      flush();
      const std::string what = summary.empty() ? renderer.Job() : summary;
      out << name << " \\- " << Plain(what) << "\n";
    } else if (StartsWith(line, "@@synopsis ")) {
      flush();
      std::string usage = line.substr(11);
      const auto blank = usage.find(' ');
      out << ".B " << Escape(usage.substr(0, blank), true) << "\n";
      if (blank != std::string::npos) out << Escape(usage.substr(blank + 1), true) << "\n";
    } else {
      chunk.push_back(line);
    }
  }
  flush();
  std::cout << out.str();
  return std::cout.flush() ? 0 : 1;
}
