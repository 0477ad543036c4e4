// What quendal-cli's commands share, in the program and in its picture
// library: the commands' records (name, synopsis, help), the way errors and
// output are written, and the fullflash and detect file as the commands
// open them. Each command lives in a file of its own, cmd_<name>.cpp; main.cpp
// lists them. The conventions are the core's (cliargs.h): options
// before or after the arguments, "--" ends them, "-" as standard input where
// a file is read once, exit codes 0 done, 1 failed, 2 usage, and messages
// about a file as "quendal-cli: FILE: reason".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cliargs.h"
#include "flashfile.h"
#include "knownranges.h"
#include "result.h"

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

extern const Command kFindTextCommand;
extern const Command kGuessWidthCommand;
extern const Command kFindPicturesCommand;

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

// Opens the fullflash for a search (a FIFO is refused, not waited for), or
// says why it cannot be read ("quendal-cli: FILE: reason") and returns false.
bool openFlash(const std::string& path, core::MappedFile& file);

// The elements of the detect file (read as the search program reads it; "-"
// is standard input) found in the fullflash. When they cannot be known, the
// reason has been written ("quendal-cli: FILE: reason") and the result fails.
core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash);

int runFindText(int argc, char** argv);
int runGuessWidth(int argc, char** argv);
int runFindPictures(int argc, char** argv);

// The picture jobs (strip and bmp2hex) need the image code, and with it Qt:
// they live in a library of their own that the program loads only for them
// (their records are in picture_commands.h, known to both).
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
