#include "cli/common/cliargs.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

constexpr std::array<CliOption, 3> kOptions = {
    CliOption{"--json", false}, CliOption{"--single", false}, CliOption{"--zoom", true}};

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
  const std::vector<std::string_view> args = {"x", "--json", "--", "--zoom"};
  const Result<ParsedArgs> parsed = parseArgs(args, flags);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->operands, (std::vector<std::string_view>{"x", "--zoom"}));
}

TEST(CliArgsTest, HelpOnlyBeforeTheDoubleDashAndFileMessages) {
  const std::vector<std::string_view> before = {"a", "-h"};
  const std::vector<std::string_view> after = {"a", "--", "--help"};
  EXPECT_TRUE(wantsHelp(before));
  EXPECT_FALSE(wantsHelp(after));
  EXPECT_EQ(fileMessage("sorvane-cli", "d.txt", "No such file or directory"),
            "sorvane-cli: d.txt: No such file or directory\n");
}

// The one reader of numbers: the whole text in its base, or nothing.
TEST(CliArgsTest, NumbersAreTheWholeTextInTheirBaseAndRange) {
  struct Case {
    std::string_view text;
    int base;
    std::optional<uint64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 10, 0},
      {"32767", 10, 32767},
      {"007", 10, 7},
      {"1f", 16, 0x1F},
      {"0x1F", 16, 0x1F},
      {"0X7fffFFFE", 16, 0x7FFFFFFE},
      {"", 10, {}},
      {"ZZ", 16, {}},
      {"12ZZ", 16, {}},
      {"1e1", 10, {}},
      {"+5", 10, {}},
      {"-5", 10, {}},
      {" 5", 10, {}},
      {"5 ", 10, {}},
      {"0x5", 10, {}},
      {"0x", 16, {}},
      {"5.0", 10, {}},
      {"32768", 10, {}},
      {"18446744073709551616", 10, {}},
      {"7FFFFFFF", 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readNumber(c.text, c.base, 0, c.base == 16 ? 0x7FFFFFFE : 32767), c.value);
  }
  EXPECT_EQ(readNumber("0", 10, 1, 10), std::nullopt);
}

TEST(CliArgsTest, TerminalTextEscapesControlsAndStrayBytes) {
  EXPECT_EQ(terminalText("plain B\xC3\xA4r \xE2\x82\xAC"), "plain B\xC3\xA4r \xE2\x82\xAC");
  EXPECT_EQ(terminalText("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
  EXPECT_EQ(terminalText("\x1B[2J\x7F"), "\\x1b[2J\\x7f");
  EXPECT_EQ(terminalText(std::string_view("a\0b", 3)), "a\\x00b");
  // A C1 control as UTF-8, a Latin-1 byte, a sequence cut off.
  EXPECT_EQ(terminalText("\xC2\x9B"
                         "1m"),
            "\\xc2\\x9b1m");
  EXPECT_EQ(terminalText("dir\xE9"), "dir\\xe9");
  EXPECT_EQ(terminalText("\xE2\x82"), "\\xe2\\x82");
  EXPECT_EQ(fileMessage("p", "a\nb", "gone\x1B"), "p: a\\nb: gone\\x1b\n");
}

TEST(CliArgsTest, OptionsBeforeTheCommandFollowIt) {
  constexpr std::array<std::string_view, 2> kNames = {"list", "scan"};
  struct Case {
    std::vector<std::string> args;
    bool found;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {{"list", "--json", "f"}, true, {"list", "--json", "f"}},
      {{"--json", "list", "f"}, true, {"list", "--json", "f"}},
      {{"--json", "--single", "scan", "a", "b"}, true, {"scan", "--json", "--single", "a", "b"}},
      {{"--help"}, true, {"--help"}},
      {{"--bogus"}, false, {"--bogus"}},
      {{"--json", "--", "list"}, false, {"--json", "--", "list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> words = c.args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(moveCommandFirst(static_cast<int>(argv.size()), argv.data(), kNames), c.found);
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.end()), c.after);
  }
}

}  // namespace
}  // namespace core
