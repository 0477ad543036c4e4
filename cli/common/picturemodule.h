// The commands that need pictures, and with them Qt (sorvane-cli's export
// and import, quendal-cli's strip and bmp2hex), run from one shared library
// of their own, the picture module. A program loads it only when one of them
// is asked for, so that its other commands and --help start without Qt. It
// is looked for beside the program (the build tree), then in the installed
// library folder.
#pragma once

#include <span>
#include <string_view>

namespace cli {

inline constexpr const char* kPictureLibrary = "libsorvane-cli-pictures.so";
// int sorvane_cli_picture_job(const char* program, int argc, char** argv):
// the command named by argv[0] of the program named, argv as its run
// function takes it.
inline constexpr const char* kPictureEntry = "sorvane_cli_picture_job";

// The run function of a command whose code is in the picture module: loads
// the module and runs the command there. When the module cannot be loaded,
// says "PROGRAM: cannot load the picture code: REASON" and returns
// kExitFailed.
int runInPictureModule(int argc, char** argv);

// In the module: a command that it runs, by its program and name.
struct PictureJob {
  std::string_view program;
  std::string_view command;
  int (*run)(int argc, char** argv);
};

// The body of the module's entry: the messages take the program's name, and
// the job named by program and argv[0] runs as runGuarded runs it (nothing
// thrown reaches the program, which has a C++ run time of its own).
// kExitFailed, after saying so, for a job it does not know.
int runPictureJob(std::span<const PictureJob> jobs, const char* program, int argc, char** argv);

}  // namespace cli
