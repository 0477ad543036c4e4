// The reporter that every benchmark program of this folder prints its tables
// with: the console report as usual, and the time per iteration of each
// benchmark kept for the rows of goals and ratios after it. Plain runs and
// the median of repetitions count alike, so the tables come out whichever
// flags (--benchmark_filter, --benchmark_repetitions,
// --benchmark_report_aggregates_only) the run was given; a benchmark that did
// not run shows as "not run". Benchmarks are named as the console shows
// them; their fixed iterations, repetitions and minimum times may be left
// out of the name (the smoke run changes them).
//
// finish() then says whether the run was sound: no benchmark stopped with an
// error (each checks its results first), every benchmark that ran stands in
// a row, and, unless a filter chose some, every row's benchmarks ran. CTest
// runs each program so once (SORVANE_BENCH_SMOKE set: see smoke()).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

// Whether this is the smoke run (the environment holds
// SORVANE_BENCH_SMOKE): every benchmark runs for a moment, to check its
// results and the tables, and the figures mean nothing.
inline bool smoke() {
  static const bool yes = std::getenv("SORVANE_BENCH_SMOKE") != nullptr;
  return yes;
}

// A benchmark's fixed repetitions, iterations and minimum time, cut short
// in the smoke run (two repetitions, so that the aggregates are made).
inline int repeats(int n) { return smoke() ? 2 : n; }
inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return smoke() ? 1 : n; }
inline double minSeconds(double s) { return smoke() ? 0.001 : s; }
// The size of a large image or its number of elements: an eighth of it in
// the smoke run, whose plain answers (memmem per element) would otherwise
// take most of a minute.
inline size_t smokeScaled(size_t n) { return smoke() ? n / 8 : n; }
// The slowest benchmarks (the references of old) run once in the smoke run.
inline void onceInSmoke(benchmark::internal::Benchmark* b) {
  if (smoke()) b->Repetitions(1);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string key = keyOf(run.run_name.str());
      if (run.error_occurred) {
        failed_[key] = run.error_message;
        continue;
      }
      if (run.iterations == 0) continue;
      const double ms =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
      Kept& kept = kept_[key];
      if (run.run_type == Run::RT_Iteration) {
        kept.sum += ms;
        ++kept.runs;
      } else if (run.aggregate_name == "median") {
        kept.median = ms;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Milliseconds per iteration of the benchmark so named (its name with the
  // arguments, as the console shows it without an aggregate's suffix), or a
  // negative number when it did not run.
  double ms(const std::string& name) const {
    const auto it = kept_.find(keyOf(name));
    if (it == kept_.end()) return -1;
    if (it->second.median >= 0) return it->second.median;
    return it->second.runs > 0 ? it->second.sum / it->second.runs : -1;
  }

  // A row of "measured / goal": the time of the benchmark, the limit, and
  // their ratio (at most 1 meets the goal). False when it was missed (a
  // benchmark that did not run misses nothing).
  bool goal(const char* label, const std::string& name, double limitMs) {
    const double t = use(name);
    if (t < 0) {
      std::printf("  %-52s %10s   goal <= %8.3f ms\n", label, "not run", limitMs);
      return true;
    }
    std::printf("  %-52s %10.3f ms / %8.3f ms = %6.2f  %s\n", label, t, limitMs, t / limitMs,
                t <= limitMs ? "met" : "MISSED");
    return t <= limitMs;
  }

  // A row of "top / bottom": two benchmarks' times and their ratio; with a
  // limit, whether the ratio is at most that.
  void ratio(const char* label, const std::string& top, const std::string& bottom,
             double limit = 0) {
    const double a = use(top);
    const double b = use(bottom);
    if (a < 0 || b <= 0) {
      std::printf("  %-52s %10s\n", label, "not run");
      return;
    }
    std::printf("  %-52s %10.3f ms / %8.3f ms = %6.2f", label, a, b, a / b);
    if (limit > 0) std::printf("  (goal <= %.2f: %s)", limit, a / b <= limit ? "met" : "MISSED");
    std::printf("\n");
  }

  // A row of the time alone, for a benchmark measured beside the others.
  void time(const char* label, const std::string& name) {
    const double t = use(name);
    if (t < 0) {
      std::printf("  %-52s %10s\n", label, "not run");
      return;
    }
    std::printf("  %-52s %10.3f ms\n", label, t);
  }

  // Says what made the run unsound (see the top of this file) and returns
  // the program's exit status: 0 when it was sound, 1 otherwise.
  int finish() const {
    bool sound = true;
    for (const auto& [name, message] : failed_) {
      std::printf("FAILED: %s: %s\n", name.c_str(), message.c_str());
      sound = false;
    }
    for (const auto& [name, kept] : kept_) {
      if (rows_.count(name) != 0) continue;
      std::printf("FAILED: %s has no row of a goal or ratio\n", name.c_str());
      sound = false;
    }
    const std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "." || filter == "all") {
      for (const std::string& name : rows_) {
        if (kept_.count(name) != 0 || failed_.count(name) != 0) continue;
        std::printf("FAILED: the row of %s names no benchmark that ran\n", name.c_str());
        sound = false;
      }
    }
    return sound ? 0 : 1;
  }

 private:
  struct Kept {
    double sum = 0;
    int runs = 0;
    double median = -1;
  };

  // The name without the parts that give iterations, repetitions or a
  // minimum time.
  static std::string keyOf(const std::string& name) {
    std::string key;
    size_t from = 0;
    while (from <= name.size()) {
      size_t to = name.find('/', from);
      if (to == std::string::npos) to = name.size();
      const std::string part = name.substr(from, to - from);
      if (part.rfind("iterations:", 0) != 0 && part.rfind("repeats:", 0) != 0 &&
          part.rfind("min_time:", 0) != 0) {
        if (!key.empty()) key += '/';
        key += part;
      }
      from = to + 1;
    }
    return key;
  }

  double use(const std::string& name) {
    rows_.insert(keyOf(name));
    return ms(name);
  }

  std::map<std::string, Kept> kept_;
  std::map<std::string, std::string> failed_;
  std::set<std::string> rows_;
};

}  // namespace bench
