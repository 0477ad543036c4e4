// Running whole programs for the benchmarks that time processes: one run to
// its end with its standard output into a file, a file read back whole, and
// the timing loop over runs.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Runs the program (args[0], a path) to its end with standard output into
// the file (or /dev/null); true when it exited with 0.
inline bool runProcess(const std::vector<std::string>& args, const char* out = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Times whole runs of the program, one an iteration; a failed run ends the
// benchmark with an error.
inline void timeRuns(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!runProcess(args)) return state.SkipWithError((args[0] + " failed").c_str());
  }
}

}  // namespace bench
