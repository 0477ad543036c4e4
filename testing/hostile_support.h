// What the tests of hostile and huge inputs share: a scratch folder, files
// made by code, and a child process in which one job runs under a memory
// limit while its memory and time are measured. A job that crashes, hangs or
// runs out of memory in the child shows up as a failed report instead of
// taking the test program down.
#pragma once

#include "testing/tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HOSTILE_SANITIZED 1
#endif
#endif
#ifndef HOSTILE_SANITIZED
#define HOSTILE_SANITIZED 0
#endif
#if defined(__SANITIZE_THREAD__)
#define HOSTILE_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOSTILE_THREAD_SANITIZED 1
#endif
#endif
#ifndef HOSTILE_THREAD_SANITIZED
#define HOSTILE_THREAD_SANITIZED 0
#endif

namespace hostile {

// The sanitizers reserve terabytes of address space and double every
// allocation (AddressSanitizer) or shadow every byte (ThreadSanitizer): memory limits and figures
// mean nothing under them.
inline constexpr bool kSanitized = HOSTILE_SANITIZED != 0;
// ThreadSanitizer cannot start threads in a child forked from a process
// that has some (a window test's): there the jobs run in the test's own
// process.
inline constexpr bool kThreadSanitized = HOSTILE_THREAD_SANITIZED != 0;

inline constexpr uint64_t kMiB = 1024 * 1024;

using ScratchDir = testing_support::TempDir;

inline bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ everywhere, from a seed (xorshift): no run of equal
// bytes, no 0x00 or 0xFF stretch to hide in.
inline std::string noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x >> 7);
  }
  return bytes;
}

// One value of /proc/self/status in KiB ("VmData", "RssAnon", "VmSize"), or
// -1. No allocation: the sampler thread must not grow the memory it measures.
inline long procStatusKiB(const char* field) {
  char buffer[8192];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t used = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + used, sizeof buffer - 1 - used);
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  buffer[used] = '\0';
  const size_t length = std::strlen(field);
  for (const char* line = buffer; *line != '\0';) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':')
      return std::atol(line + length + 1);
    const char* next = std::strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return -1;
}

inline long maxRssKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// What a job in a child process did.
struct ChildReport {
  bool ran = false;          // the job returned (no crash, no hang, no kill)
  char failure[1024] = {};   // the job's own complaint; empty when it passed
  char signalName[32] = {};  // the signal that ended the child, if one did
  double seconds = 0;        // wall time of the job alone
  long maxRssBeforeKiB = 0;  // ru_maxrss when the job started
  long maxRssAfterKiB = 0;   // and when it ended (file pages it touched count too)
  long anonBeforeKiB = 0;    // RssAnon when the job started
  long anonPeakKiB = 0;      // highest RssAnon seen, sampled every millisecond
  long dataLimitKiB = 0;     // the RLIMIT_DATA / RLIMIT_AS growth allowed, 0 for none

  bool passed() const { return ran && failure[0] == '\0'; }
  long anonGrowthKiB() const { return std::max(0L, anonPeakKiB - anonBeforeKiB); }
  long rssGrowthKiB() const { return std::max(0L, maxRssAfterKiB - maxRssBeforeKiB); }
  std::string describe() const {
    std::string text;
    if (!ran)
      text += std::string("the job did not finish") +
              (signalName[0] != '\0' ? std::string(" (") + signalName + ")" : "") + "; ";
    if (failure[0] != '\0') text += std::string(failure) + "; ";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  "%.3f s, anonymous memory +%ld KiB, peak RSS +%ld KiB (limit +%ld KiB)", seconds,
                  anonGrowthKiB(), rssGrowthKiB(), dataLimitKiB);
    return text + numbers;
  }
};

enum class Limit {
  None,
  Data,     // RLIMIT_DATA: private writable memory (heap, anonymous maps), not file maps
  Address,  // RLIMIT_AS: every mapping
};

// Runs job in a forked child. The limit, when given, allows growth of
// limitMiB over what the child had when it started; under the sanitizers no
// limit is set (and under ThreadSanitizer the job runs in this process). The
// job returns its complaint, or "" when all was as expected; an exception
// counts as a complaint. The child is killed after timeoutSeconds.
inline ChildReport runInChild(const std::function<std::string()>& job, Limit limit, long limitMiB,
                              unsigned timeoutSeconds = 120) {
  ChildReport report;
  if (kThreadSanitized) {
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    try {
      failure = job();
    } catch (const std::exception& e) {
      failure = std::string("exception: ") + e.what();
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.ran = true;
    std::snprintf(report.failure, sizeof report.failure, "%s", failure.c_str());
    return report;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    std::snprintf(report.failure, sizeof report.failure, "pipe: %s", std::strerror(errno));
    return report;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::snprintf(report.failure, sizeof report.failure, "fork: %s", std::strerror(errno));
    return report;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(timeoutSeconds);
    ChildReport mine;
    if (limit != Limit::None && !kSanitized) {
      const int resource = limit == Limit::Data ? RLIMIT_DATA : RLIMIT_AS;
      const long currentKiB = procStatusKiB(limit == Limit::Data ? "VmData" : "VmSize");
      mine.dataLimitKiB = limitMiB * 1024;
      const rlim_t bytes = static_cast<rlim_t>(currentKiB + mine.dataLimitKiB) * 1024;
      const struct rlimit value = {bytes, bytes};
      ::setrlimit(resource, &value);
    }
    std::atomic<bool> done{false};
    std::atomic<long> peak{procStatusKiB("RssAnon")};
    mine.anonBeforeKiB = peak;
    // The sampler's own stack is there before the job starts.
    std::thread sampler([&] {
      while (!done) {
        const long now = procStatusKiB("RssAnon");
        if (now > peak) peak = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    mine.maxRssBeforeKiB = maxRssKiB();
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    try {
      failure = job();
    } catch (const std::bad_alloc&) {
      failure = "out of memory (std::bad_alloc)";
    } catch (const std::exception& e) {
      failure = std::string("exception: ") + e.what();
    }
    mine.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    mine.anonPeakKiB = std::max(peak.load(), procStatusKiB("RssAnon"));
    mine.maxRssAfterKiB = maxRssKiB();
    mine.ran = true;
    std::snprintf(mine.failure, sizeof mine.failure, "%s", failure.c_str());
    const char* bytes = reinterpret_cast<const char*>(&mine);
    size_t left = sizeof mine;
    while (left > 0) {
      const ssize_t n = ::write(fds[1], bytes, left);
      if (n <= 0) break;
      bytes += n;
      left -= static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char* into = reinterpret_cast<char*>(&report);
  size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = ::read(fds[0], into + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != sizeof report) {
    report = ChildReport();
    if (WIFSIGNALED(status)) {
      std::snprintf(report.signalName, sizeof report.signalName, "%s",
                    ::strsignal(WTERMSIG(status)));
    }
  }
  return report;
}

// A line for the test's output: the figures that the report asks for.
inline void printFigures(const std::string& what, const ChildReport& report) {
  std::printf("[ figures  ] %s: %s\n", what.c_str(), report.describe().c_str());
  std::fflush(stdout);
}

}  // namespace hostile
