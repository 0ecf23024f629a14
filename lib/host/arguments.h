// The command line a program takes, as its --help documents it, and the one
// refusal of everything else. ToolMain checks every program's arguments
// against its rules before the run lock, the screen or any file: a word the
// program does not take ends the run with exit code 2 and one line on
// standard error naming it.
//
// An option is a word that starts with '-' (a lone "-" is an operand). A
// long option that takes a value has it in the next word or after '='
// ("--html FILE", "--html=FILE"); the program always gets the two words.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

// The exit code of a run refused for its arguments.
inline constexpr int kExitBadArguments = 2;

struct OptionRule {
  std::string_view name;     // as typed: "--html"
  bool takes_value = false;  // the next word (or what follows '=') is its value
};

struct ArgumentRules {
  // The options, spelt exactly as documented.
  std::vector<OptionRule> options{};
  // The most operands (words that are not options) the program takes.
  size_t max_operands = 0;
  // A program with option words of its own (pkzip's "-ex", "-U"): whether a
  // word that starts with '-' is one of them.
  bool (*own_option)(std::string_view word) = nullptr;
  // Options only lead: from the first operand on every word is an operand
  // (pkzip's file names, pkunzip's directory).
  bool options_lead = false;
};

inline constexpr size_t kAnyNumber = static_cast<size_t>(-1);

// No options, no operands.
ArgumentRules NoArguments();

struct CheckedArguments {
  std::vector<std::string> args;  // as the program reads them ("--x=v" split in two)
  std::string refused{};          // not empty: why the line is refused (names the word)
};

// The arguments measured against the rules. A refusal names the first
// word that is not taken, and what is wrong with it.
CheckedArguments CheckArguments(const ArgumentRules& rules, std::vector<std::string> args);

// The one line of a refusal: the program, the reason, the usage hint.
std::string RefusalLine(std::string_view program, std::string_view refused);

}  // namespace zep
