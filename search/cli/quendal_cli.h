// What quendal-cli's commands share besides the frame of both command lines
// (cli/common/command.h: the record, dispatch, help, messages, the fullflash
// and detect file opened): the known elements of a detect file found in the
// fullflash. Each command lives in a file of its own, cmd_<name>.cpp;
// main.cpp lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/common/command.h"
#include "cli/common/inputs.h"
#include "core/result.h"
#include "search/knownranges.h"

namespace quendal::cli {

using ::cli::checkReadable;
using ::cli::Command;
using ::cli::commandArgs;
using ::cli::kExitFailed;
using ::cli::kExitOk;
using ::cli::kExitUsage;
using ::cli::openFullflash;
using ::cli::printError;
using ::cli::printFileError;
using ::cli::usageError;
using ::cli::writeOut;

inline constexpr std::string_view kProgram = "quendal-cli";

extern const Command kFindTextCommand;
extern const Command kGuessWidthCommand;
extern const Command kFindPicturesCommand;

// The elements of the detect file (read as the search program reads it; "-"
// is standard input) found in the fullflash. When they cannot be known, the
// reason has been written ("quendal-cli: FILE: reason") and the result fails.
core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash);

// The commands of the picture module (their records are in
// picture_commands.h).
int runStrip(int argc, char** argv);
int runBmp2Hex(int argc, char** argv);

}  // namespace quendal::cli
