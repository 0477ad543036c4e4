// The reporter that every benchmark program of this folder prints its tables
// with: the console report as usual, and the time per iteration of each
// benchmark kept for the tables after it. Plain runs and the mean or median
// of repetitions count alike, so the tables come out whichever flags
// (--benchmark_filter, --benchmark_repetitions,
// --benchmark_report_aggregates_only) the run was given; a benchmark that did
// not run shows as "not run".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const double ms =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
      Kept& kept = kept_[run.run_name.str()];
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
    const auto it = kept_.find(name);
    if (it == kept_.end()) return -1;
    if (it->second.median >= 0) return it->second.median;
    return it->second.runs > 0 ? it->second.sum / it->second.runs : -1;
  }

  // A row of "measured / goal": the time of the benchmark, the limit, and
  // their ratio (at most 1 meets the goal).
  void goal(const char* label, const std::string& name, double limitMs) const {
    const double t = ms(name);
    if (t < 0) {
      std::printf("  %-52s %10s   goal <= %8.3f ms\n", label, "not run", limitMs);
      return;
    }
    std::printf("  %-52s %10.3f ms / %8.3f ms = %6.2f  %s\n", label, t, limitMs, t / limitMs,
                t <= limitMs ? "met" : "MISSED");
  }

  // A row of "top / bottom": two benchmarks' times and their ratio; with a
  // limit, whether the ratio is at most that.
  void ratio(const char* label, const std::string& top, const std::string& bottom,
             double limit = 0) const {
    const double a = ms(top);
    const double b = ms(bottom);
    if (a < 0 || b <= 0) {
      std::printf("  %-52s %10s\n", label, "not run");
      return;
    }
    std::printf("  %-52s %10.3f ms / %8.3f ms = %6.2f", label, a, b, a / b);
    if (limit > 0) std::printf("  (goal <= %.2f: %s)", limit, a / b <= limit ? "met" : "MISSED");
    std::printf("\n");
  }

 private:
  struct Kept {
    double sum = 0;
    int runs = 0;
    double median = -1;
  };
  std::map<std::string, Kept> kept_;
};

}  // namespace bench
