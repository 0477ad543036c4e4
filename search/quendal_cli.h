// What quendal-cli's program and its picture library share: the commands'
// records (name, synopsis, help), the help texts, and the way errors and
// output are written. The conventions are the core's (cliargs.h): options
// before or after the arguments, "--" ends them, "-" as standard input where
// a file is read once, exit codes 0 done, 1 failed, 2 usage, and messages
// about a file as "quendal-cli: FILE: reason".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"
#include "core/result.h"
#include "search/knownranges.h"

namespace quendal::cli {

using core::kExitFailed;
using core::kExitOk;
using core::kExitUsage;

inline constexpr std::string_view kProgram = "quendal-cli";

struct Command {
  std::string_view name;
  std::string_view synopsis;  // the arguments after the name
  std::string_view summary;   // what it does, for the overview (may span lines)
  std::string_view details;   // its options and what it prints, for its --help
};

extern const Command kStripCommand;
extern const Command kFindTextCommand;
extern const Command kBmp2HexCommand;
extern const Command kGuessWidthCommand;
extern const Command kFindPicturesCommand;
// In the order --help lists them.
extern const Command* const kCommands[5];

// The program's --help: every command's usage line and summary, then the
// conventions.
std::string overview();
// A command's --help: "Usage: quendal-cli NAME SYNOPSIS", its summary and details.
std::string helpText(const Command& command);

// Writes "quendal-cli: message" and "Try 'quendal-cli NAME --help'." to
// standard error; returns kExitUsage.
int usageError(const Command& command, std::string_view message);
// Writes "quendal-cli: message" to standard error; returns kExitFailed.
int printError(std::string_view message);
// Writes "quendal-cli: FILE: reason" to standard error; returns kExitFailed.
int printFileError(std::string_view file, std::string_view reason);
// Writes text to standard output; false (after saying why) when it could not.
bool writeOut(std::string_view text);

// argv after the command's name, as string views.
std::vector<std::string_view> commandArgs(int argc, char** argv);

// The elements of the detect file (read as the search program reads it; "-"
// is standard input) found in the fullflash. When they cannot be known, the
// reason has been written ("quendal-cli: FILE: reason") and the result fails.
core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash);

// The picture jobs (strip and bmp2hex) need the image code, and with it Qt:
// they live in a library of their own that the program loads only for them.
enum PictureJob : int {
  kStripJob = 1,
  kBmp2HexJob = 2,
};
inline constexpr const char* kPictureLibrary = "libquendal-cli-pictures.so";
// int quendal_cli_picture_job(int job, int argc, char** argv), argv[0] the
// command's name.
inline constexpr const char* kPictureEntry = "quendal_cli_picture_job";

int runStrip(int argc, char** argv);
int runBmp2Hex(int argc, char** argv);

}  // namespace quendal::cli
