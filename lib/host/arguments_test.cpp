// The argument rules on their own: what reaches a program and what is refused.
#include "arguments.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

bool Dosish(std::string_view word) { return word == "-ex" || word == "-U"; }

TEST(Arguments, WhatReachesTheProgramAndWhatIsRefused) {
  const ArgumentRules html{.options = {{"--html", true}, {"--quiet", false}}};
  const ArgumentRules zip{.max_operands = kAnyNumber, .own_option = Dosish, .options_lead = true};
  const ArgumentRules one{.max_operands = 1};
  struct Case {
    const ArgumentRules* rules;
    std::vector<std::string> args;
    std::vector<std::string> taken;  // when not refused
    std::string refused;
  };
  const std::vector<Case> cases = {
      {&html, {"--html=a b.html"}, {"--html", "a b.html"}, ""},
      {&html, {"--html", "--quiet"}, {"--html", "--quiet"}, ""},  // the next word is the value, whatever it is
      {&html, {"--html="}, {"--html", ""}, ""},                    // an empty name: the program's to judge
      {&html, {"--quiet=yes"}, {}, "option \"--quiet\" takes no value"},
      {&html, {"-html", "x"}, {}, "unknown option \"-html\""},
      {&html, {"--bogus=1"}, {}, "unknown option \"--bogus\""},
      {&html, {"--quiet", "x"}, {}, "unexpected argument \"x\""},
      {&zip, {"-ex", "-U", "a.zip", "-x", "-ex"}, {"-ex", "-U", "a.zip", "-x", "-ex"}, ""},  // names after the archive
      {&zip, {"-q", "a.zip"}, {}, "unknown option \"-q\""},
      {&one, {"-"}, {"-"}, ""},  // a lone dash is a name
      {&one, {"a", "b"}, {}, "unexpected argument \"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CheckedArguments got = CheckArguments(*c.rules, c.args);
    EXPECT_EQ(got.refused, c.refused);
    if (c.refused.empty()) {
      EXPECT_EQ(got.args, c.taken);
    }
  }
  EXPECT_EQ(RefusalLine("npcgen", "unknown option \"-h\""),
            "npcgen: unknown option \"-h\"; \"npcgen --help\" shows what it takes");
}

}  // namespace
}  // namespace zep
