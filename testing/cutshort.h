// Runs a program and cuts one of its files short at a known moment: the
// program is traced (ptrace) until a system call of a given kind returns (its
// mmap of the file, say, or its first read of a piece), the file is truncated
// while the program waits there, and the program then runs on to its end
// untraced. So the cut comes at the same point of the program's work every
// time, with no timing involved. Tests only; Linux.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

struct CutRun {
  bool cut = false;   // the moment came and the file was cut short
  int exitCode = -1;  // -1: ended by a signal
  int signal = 0;     // the signal that ended it
  std::string out;    // standard output
  std::string err;    // standard error
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system call at whose return the file is cut, told by the traced
// program's process and the call's number and arguments as it entered it.
using CutMoment = std::function<bool(pid_t child, const __ptrace_syscall_info& entry)>;

// Whether the descriptor fd of process child is the file at path (and not
// one that the program's runtime reads on its own, such as a sanitizer's).
inline bool descriptorIsFile(pid_t child, uint64_t fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
  return ::stat(link.c_str(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Runs program with args (standard output and error into outFile and
// errFile) and truncates path to cutLength when the first system call that
// moment accepts returns.
inline CutRun runCuttingAt(const std::string& program, const std::vector<std::string>& args,
                           const std::string& path, off_t cutLength, const CutMoment& moment,
                           const std::string& outFile, const std::string& errFile) {
  CutRun run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::close(out);
    ::close(err);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
    ::raise(SIGSTOP);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }

  int status = 0;
  bool tracing = ::waitpid(child, &status, 0) == child && WIFSTOPPED(status);
  if (tracing) {
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  }
  bool armed = false;  // inside the system call to cut at
  int deliver = 0;     // the signal to pass on at the next resume
  while (tracing) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) break;
    deliver = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        armed = moment(child, info);
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && armed) {
        run.cut = info.exit.is_error == 0 && ::truncate(path.c_str(), cutLength) == 0;
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        tracing = false;
      }
    } else if (stop != SIGTRAP && stop != SIGSTOP) {
      deliver = stop;  // the program's own signal
    }
  }
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = readAll(outFile);
  run.err = readAll(errFile);
  return run;
}

// Cuts the file when the program's mmap of mappedLength bytes of a file
// returns: after the mapping, before any byte of it is read.
inline CutRun runCuttingWhenMapped(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& path, uint64_t mappedLength, off_t cutLength,
                                   const std::string& outFile, const std::string& errFile) {
  const CutMoment mapping = [mappedLength, path](pid_t child, const __ptrace_syscall_info& entry) {
    return entry.entry.nr == SYS_mmap && entry.entry.args[1] == mappedLength &&
           static_cast<int>(entry.entry.args[4]) >= 0 &&
           descriptorIsFile(child, entry.entry.args[4], path);
  };
  return runCuttingAt(program, args, path, cutLength, mapping, outFile, errFile);
}

}  // namespace testing_support
