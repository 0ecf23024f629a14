#include "arguments.h"

namespace zep {
namespace {

const OptionRule* FindOption(const ArgumentRules& rules, std::string_view name) {
  for (const auto& o : rules.options)
    if (o.name == name) return &o;
  return nullptr;
}

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

bool IsOption(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

ArgumentRules NoArguments() { return {}; }

CheckedArguments CheckArguments(const ArgumentRules& rules, std::vector<std::string> args) {
  CheckedArguments out;
  size_t operands = 0;
  bool options_over = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!IsOption(word) || options_over) {
      if (++operands > rules.max_operands) {
        out.refused = "unexpected argument " + Quoted(word);
        return out;
      }
      if (rules.options_lead) options_over = true;
      out.args.push_back(word);
      continue;
    }
    if (rules.own_option != nullptr && rules.own_option(word)) {
      out.args.push_back(word);
      continue;
    }
    const size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string_view name = std::string_view(word).substr(0, equals);
    const OptionRule* rule = FindOption(rules, name);
    if (rule == nullptr) {
      out.refused = "unknown option " + Quoted(name);
      return out;
    }
    out.args.emplace_back(name);
    if (!rule->takes_value) {
      if (equals != std::string::npos) {
        out.refused = "option " + Quoted(name) + " takes no value";
        return out;
      }
      continue;
    }
    if (equals != std::string::npos) {
      out.args.push_back(word.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      out.args.push_back(args[++i]);
    } else {
      out.refused = "option " + Quoted(name) + " needs a value";
      return out;
    }
  }
  return out;
}

std::string RefusalLine(std::string_view program, std::string_view refused) {
  const std::string name(program);
  return name + ": " + std::string(refused) + "; \"" + name + " --help\" shows what it takes";
}

}  // namespace zep
