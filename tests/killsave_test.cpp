// A save that is killed (SIGKILL: no handler, no clean-up) at twenty points
// spread over its run must leave the target either exactly as it was or
// exactly complete and new, and nothing beside it but the temporary files
// that the kill interrupted. A save whose fullflash another program cuts
// short while it is copied must fail with the reason and leave the target.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/cutshort.h"
#include "testing/hostile_support.h"
#include "tests/victimflash.h"

namespace {

using Clock = std::chrono::steady_clock;

struct VictimRun {
  bool started = false;  // the victim reached its save
  bool killed = false;   // SIGKILL ended it
  int exitCode = -1;     // when it ended by itself
  double seconds = 0;    // from the start of the save to its end
};

// Starts save_victim, waits until its save begins, and kills it after the
// delay (or lets it finish without one).
VictimRun runVictim(const std::string& source, const std::string& target,
                    std::optional<std::chrono::nanoseconds> killAfter) {
  VictimRun run;
  int ready[2];
  if (::pipe(ready) != 0) return run;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    if (ready[1] != 3) {
      ::dup2(ready[1], 3);
      ::close(ready[1]);
    }
    ::execl(SAVE_VICTIM_PATH, SAVE_VICTIM_PATH, source.c_str(), target.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  char byte = 0;
  ssize_t n;
  do {
    n = ::read(ready[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  ::close(ready[0]);
  const Clock::time_point start = Clock::now();
  run.started = n == 1;
  if (run.started && killAfter) {
    struct timespec delay;
    delay.tv_sec = static_cast<time_t>(killAfter->count() / 1000000000);
    delay.tv_nsec = static_cast<long>(killAfter->count() % 1000000000);
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// A temporary file of the atomic writer for the file named base: "." + base
// + "." + six characters.
bool isTemporaryOf(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

class KillDuringSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    source_ = dir_.file("fullflash.bin");
    target_ = dir_.file("copy.bin");
    companion_ = target_ + "_1.txt";
    ASSERT_TRUE(hostile::writeFile(source_, victim::sourceBytes()));
  }

  // The state before each save: an earlier copy, no companion, nothing else.
  void reset() {
    for (const std::string& name : dir_.entries()) {
      if (name != "fullflash.bin") ::unlink(dir_.file(name).c_str());
    }
    ASSERT_TRUE(hostile::writeFile(target_, oldBytes_));
  }

  // Whatever the folder holds besides the fullflash, the target and the
  // companion.
  std::vector<std::string> strays() const {
    std::vector<std::string> names;
    for (const std::string& name : dir_.entries()) {
      if (name != "fullflash.bin" && name != "copy.bin" && name != "copy.bin_1.txt")
        names.push_back(name);
    }
    return names;
  }

  hostile::ScratchDir dir_;
  std::string source_, target_, companion_;
  const std::string oldBytes_ = hostile::noise(victim::kFlashSize, 3);
  const std::string newBytes_ = victim::savedBytes();
  const std::string companionText_ = victim::companionText();
};

TEST_F(KillDuringSave, TargetIsOldOrCompleteAfterEveryKill) {
  // The save's duration, measured on runs that are left to finish.
  std::vector<double> durations;
  for (int i = 0; i < 3; ++i) {
    reset();
    const VictimRun run = runVictim(source_, target_, std::nullopt);
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(hostile::readFile(target_) == newBytes_);
    ASSERT_EQ(hostile::readFile(companion_), companionText_);
    ASSERT_TRUE(strays().empty());
    durations.push_back(run.seconds);
  }
  std::sort(durations.begin(), durations.end());
  const double saveSeconds = durations[1];
  std::printf("[ figures  ] a whole save of %llu bytes with %d elements takes %.1f ms\n",
              static_cast<unsigned long long>(victim::kFlashSize), victim::kElements,
              saveSeconds * 1000);

  int keptOld = 0, madeNew = 0, interrupted = 0, leftTemporaries = 0;
  std::vector<std::string> lastStrays;
  constexpr int kKills = 20;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k + 1));
    reset();
    // Points spread evenly over the save, the last ones close to its end.
    const auto delay =
        std::chrono::nanoseconds(static_cast<int64_t>(saveSeconds * 1e9 * (k + 0.5) / kKills));
    const VictimRun run = runVictim(source_, target_, delay);
    ASSERT_TRUE(run.started);
    if (run.killed) ++interrupted;

    const std::string target = hostile::readFile(target_);
    const bool isOld = target == oldBytes_;
    const bool isNew = target == newBytes_;
    EXPECT_TRUE(isOld || isNew) << "the target holds " << target.size()
                                << " bytes that are neither its old nor its new ones";
    keptOld += isOld ? 1 : 0;
    madeNew += isNew ? 1 : 0;

    std::string companionState = "none";
    if (::access(companion_.c_str(), F_OK) == 0) {
      const bool complete = hostile::readFile(companion_) == companionText_;
      EXPECT_TRUE(complete) << "a cut-off companion detect file";
      // The companion follows the pictures: it exists only beside a new target.
      EXPECT_TRUE(isNew) << "a companion beside the old target";
      companionState = complete ? "complete" : "cut off";
    }

    const std::vector<std::string> names = strays();
    std::string listed;
    for (const std::string& name : names) {
      EXPECT_TRUE(isTemporaryOf(name, "copy.bin") || isTemporaryOf(name, "copy.bin_1.txt"))
          << "a stray file that is no interrupted temporary: " << name;
      listed += " " + name;
    }
    if (!names.empty()) {
      ++leftTemporaries;
      lastStrays = names;
    }
    std::printf("[ figures  ] kill %2d at %6.2f ms: %s, target %s, companion %s, left:%s\n", k + 1,
                static_cast<double>(delay.count()) / 1e6, run.killed ? "killed" : "had finished",
                isOld ? "old" : (isNew ? "new" : "BROKEN"), companionState.c_str(),
                listed.empty() ? " nothing" : listed.c_str());
  }
  std::printf(
      "[ figures  ] %d kills landed in the save: target old %d times, new %d times; "
      "%d left temporary files\n",
      interrupted, keptOld, madeNew, leftTemporaries);
  EXPECT_EQ(hostile::readFile(source_), victim::sourceBytes()) << "the fullflash was changed";

  // What becomes of temporaries a kill left: a later save that succeeds.
  if (!lastStrays.empty()) {
    reset();
    for (const std::string& name : lastStrays)
      ASSERT_TRUE(hostile::writeFile(dir_.file(name), "x"));
    const VictimRun run = runVictim(source_, target_, std::nullopt);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(hostile::readFile(target_) == newBytes_);
    const size_t remaining = strays().size();
    std::printf(
        "[ figures  ] after a later complete save %zu of %zu interrupted temporaries "
        "remain\n",
        remaining, lastStrays.size());
  }
}

TEST_F(KillDuringSave, FullflashCutShortWhileCopiedFailsAndKeepsTheTarget) {
  reset();
  hostile::ScratchDir outputs;
  // When the first piece of the copy has been read, another program cuts the
  // fullflash to 100,000 bytes.
  const testing_support::CutMoment firstPiece = [this](pid_t child,
                                                       const __ptrace_syscall_info& entry) {
    return entry.entry.nr == SYS_read && entry.entry.args[2] == 64 * 1024 &&
           testing_support::descriptorIsFile(child, entry.entry.args[0], source_);
  };
  const testing_support::CutRun run =
      testing_support::runCuttingAt(SAVE_VICTIM_PATH, {source_, target_}, source_, 100000,
                                    firstPiece, outputs.file("out"), outputs.file("err"));
  ASSERT_TRUE(run.cut) << "the save never read the fullflash";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the file " + source_ + " has changed (cut short) while it was read"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(hostile::readFile(target_) == oldBytes_);
  EXPECT_EQ(::access(companion_.c_str(), F_OK), -1);
  EXPECT_TRUE(strays().empty());
}

}  // namespace
