/*
 * Checks argument splitting, help detection and the file message with tables of small command
 * lines. Each table row holds the arguments and what must come out, and a trace prints the
 * arguments of a row that fails. The rows hold views of string literals, which live as long as the
 * program, so the parsed results can safely refer to them.
 */
#include "cliargs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace core {
namespace {

// Two plain flags and one option with a value, enough to reach each branch of parseArgs.
constexpr std::array<CliOption, 3> kOptions = {
    CliOption{"--json", false}, CliOption{"--single", false}, CliOption{"--zoom", true}};

// An empty zoom stands for both "not given" and "given as --zoom="; the expected flags tell the
// two apart.
struct ArgsCase {
  std::vector<std::string_view> args;
  std::vector<std::string_view> flags;
  std::vector<std::string_view> operands;
  std::string_view zoom;
};

TEST(CliArgsTest, OptionsStandAnywhereUntilTheDoubleDash) {
  const std::vector<ArgsCase> cases = {
      {{"a", "b"}, {}, {"a", "b"}, ""},
      {{"--json", "a", "b"}, {"--json"}, {"a", "b"}, ""},
      {{"a", "--json", "b", "--single"}, {"--json", "--single"}, {"a", "b"}, ""},
      {{"a", "b", "--json", "--json"}, {"--json"}, {"a", "b"}, ""},
      // "-" is standard input, an operand.
      {{"-", "--json"}, {"--json"}, {"-"}, ""},
      {{"--json", "--", "--single", "-x", "-"}, {"--json"}, {"--single", "-x", "-"}, ""},
      {{"a", "--zoom", "4", "b"}, {"--zoom"}, {"a", "b"}, "4"},
      {{"--zoom=3", "a", "--zoom", "5"}, {"--zoom"}, {"a"}, "5"},
      {{"--zoom", "--json", "a"}, {"--zoom"}, {"a"}, "--json"},  // a value may look like one
      {{"--zoom="}, {"--zoom"}, {}, ""},
      {{}, {}, {}, ""},
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The expected flags are compared in order. In the row with "--zoom=3" and then "--zoom 5" the
    // flag appears once, while the later value wins.
    const Result<ParsedArgs> parsed = parseArgs(c.args, kOptions);
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_EQ(parsed->flags, c.flags);
    EXPECT_EQ(parsed->operands, c.operands);
    EXPECT_EQ(parsed->value("--zoom"), c.zoom);
    EXPECT_EQ(parsed->has("--json"),
              std::find(c.flags.begin(), c.flags.end(), "--json") != c.flags.end());
  }
}

TEST(CliArgsTest, WrongOptionsNameTheFirstProblem) {
  // In the first row both "--bogus" and "-y" are unknown and only the earlier is named. In the
  // last, the message leaves out "=1" because the name ends before the equals sign.
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"a", "--bogus", "-y"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--json=yes"}, "option '--json' takes no value"},
      {{"a", "--zoom"}, "option '--zoom' needs a value"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result<ParsedArgs> parsed = parseArgs(args, kOptions);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().message(), message);
  }
  // The flag-only form knows no values.
  constexpr std::array<std::string_view, 1> flags = {"--json"};
  // "--zoom" is unknown to this form, yet it passes because it follows "--" and so counts as an
  // operand.
  const std::vector<std::string_view> args = {"x", "--json", "--", "--zoom"};
  const Result<ParsedArgs> parsed = parseArgs(args, flags);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->operands, (std::vector<std::string_view>{"x", "--zoom"}));
}

TEST(CliArgsTest, HelpOnlyBeforeTheDoubleDashAndFileMessages) {
  const std::vector<std::string_view> before = {"a", "-h"};
  // The same kind of word after "--" is an operand, perhaps a file of that name, and must not
  // bring up the help.
  const std::vector<std::string_view> after = {"a", "--", "--help"};
  EXPECT_TRUE(wantsHelp(before));
  EXPECT_FALSE(wantsHelp(after));
  EXPECT_EQ(fileMessage("sorvane-cli", "d.txt", "No such file or directory"),
            "sorvane-cli: d.txt: No such file or directory\n");
}

}  // namespace
}  // namespace core
