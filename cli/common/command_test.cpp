// The frame's own rules where the programs' tests do not reach them: the
// usage lines of any synopsis, what a command throws, and the picture
// module's table of jobs.

#include "cli/common/command.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/common/picturemodule.h"

namespace cli {
namespace {

struct UsageCase {
  std::string synopsis;
  std::string expected;
};

class UsageLinesTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageLinesTest, BreaksAtEightyColumnsOutsideBrackets) {
  EXPECT_EQ(usageLines("Usage: p cmd ", GetParam().synopsis), GetParam().expected);
}

const std::string kLead = "Usage: p cmd ";  // 13 columns
const std::string kIndent(kLead.size(), ' ');

INSTANTIATE_TEST_SUITE_P(
    Synopses, UsageLinesTest,
    ::testing::Values(
        UsageCase{"", kLead + "\n"}, UsageCase{"A  B", kLead + "A B\n"},
        // 80 columns fit a line; a word that would make 81 goes to the next.
        UsageCase{std::string(60, 'x') + " " + std::string(6, 'y'),
                  kLead + std::string(60, 'x') + " " + std::string(6, 'y') + "\n"},
        UsageCase{std::string(60, 'x') + " " + std::string(7, 'y'),
                  kLead + std::string(60, 'x') + "\n" + kIndent + std::string(7, 'y') + "\n"},
        // A bracketed group is never broken, even where it has blanks.
        UsageCase{
            std::string(50, 'x') + " [--mark DETECTFILE] [--rows R]",
            kLead + std::string(50, 'x') + "\n" + kIndent + "[--mark DETECTFILE] [--rows R]\n"},
        // Line breaks of its own: written as they stand, however long.
        UsageCase{std::string(90, 'x') + "\n   B", kLead + std::string(90, 'x') + "\n   B\n"}));

// What a command throws ends as a message and exit 1, never as an abort.
TEST(RunGuarded, SaysWhatWasThrownAndFails) {
  setProgramName("prog");
  struct Case {
    int (*run)();
    std::string message;
  };
  const std::vector<Case> cases = {
      {[]() -> int { throw std::bad_alloc(); }, "prog: out of memory\n"},
      {[]() -> int { throw std::runtime_error("bad\x1b"); }, "prog: internal error: bad\\x1b\n"},
      {[]() -> int { throw 7; }, "prog: internal error\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const int status = runGuarded(c.run);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(status, kExitFailed);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(runGuarded([] { return 42; }), 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

int seenArgc = 0;
std::string seenProgram;

int recordJob(int argc, char** argv) {
  seenArgc = argc;
  seenProgram = std::string(programName()) + " " + argv[0];
  return 5;
}

// The module runs the job of the program and command asked for, under the
// program's name; a name it does not know is said, not run.
TEST(PictureJobs, RunTheJobOfTheProgramAndCommandNamed) {
  const PictureJob jobs[] = {
      {"one-cli", "draw", &recordJob},
      {"two-cli", "draw", [](int, char**) { return 9; }},
  };
  std::string name = "draw", operand = "x";
  char* argv[] = {name.data(), operand.data()};
  EXPECT_EQ(runPictureJob(jobs, "one-cli", 2, argv), 5);
  EXPECT_EQ(seenArgc, 2);
  EXPECT_EQ(seenProgram, "one-cli draw");
  EXPECT_EQ(runPictureJob(jobs, "two-cli", 2, argv), 9);

  std::string other = "paint";
  char* unknown[] = {other.data()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(runPictureJob(jobs, "one-cli", 1, unknown), kExitFailed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "one-cli: the picture code has no command 'paint'\n");
}

}  // namespace
}  // namespace cli
