// Pieces that every subcommand of sorvane-cli shares: the subcommand record
// that main.cpp lists, exit codes, argument splitting and the way errors are
// reported. A subcommand lives in its own cmd_<name>.cpp, defines one
// Subcommand and is added to the table in main.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"
#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/result.h"

namespace cli {

// The exit codes and the argument rules shared with quendal-cli.
using core::kExitFailed;
using core::kExitOk;
using core::kExitUsage;
using ExitCode = core::CliExit;

inline constexpr std::string_view kProgram = "sorvane-cli";

struct Subcommand {
  std::string_view name;
  std::string_view synopsis;  // arguments after the name, for the usage lines
  std::string_view summary;   // one line for the overview
  std::string_view details;   // the options and what the command prints
  // Runs the command; argv[0] is the command's name, the arguments follow.
  // "--help" has already been handled. Returns an ExitCode.
  int (*run)(int argc, char** argv);
};

// Arguments after the subcommand's name, split into the flags it knows and
// its operands (cli/common/cliargs.h: options anywhere, "--" ends them, "-" is an
// operand).
using core::parseArgs;
using core::ParsedArgs;
using core::wantsHelp;

// "Usage: sorvane-cli NAME SYNOPSIS" followed by the details.
std::string helpText(const Subcommand& command);
// lead followed by synopsis, broken into lines of at most 80 columns at the
// spaces outside brackets, the lines after the first indented under the
// synopsis's start; ends with a line feed.
std::string usageLines(std::string_view lead, std::string_view synopsis);

// Writes "sorvane-cli: message" and "Try 'sorvane-cli NAME --help'." to
// standard error and returns kExitUsage.
int usageError(const Subcommand& command, std::string_view message);

// Writes "sorvane-cli: message" to standard error.
void printError(std::string_view message);

// Writes "sorvane-cli: FILE: reason" to standard error.
void printFileError(std::string_view file, std::string_view reason);

// Reads a detect file into table and tree; "-" reads standard input to its
// end. A file that cannot be opened (a FIFO or a device is refused without
// being waited for) is reported here as "sorvane-cli: FILE: reason"
// (kExitFailed, nothing read). A read error is left to the caller, which may
// print the records read before it: then !result.ok().
struct DetectLoad {
  core::Status result;
  int exitCode = kExitOk;
};
DetectLoad loadDetectFile(const std::string& path, core::DetectVariant variant,
                          core::ElementTable& table, core::NodeTree& tree);

// Writes "sorvane-cli: FILE: Error in File (Erkenndatei): " and the
// description to standard error.
void printDetectError(std::string_view path, const core::Status& result);

// Writes text to standard output. False (after reporting the cause) when the
// output could not be written, for example on a full disk.
bool writeOut(std::string_view text);

}  // namespace cli
