// The frame of both command-line programs: a program is a list of command
// records; runProgram dispatches to them, prints the overview, a command's
// --help and the version, and every message has one shape:
//
//   PROGRAM: message
//   PROGRAM: FILE: reason
//   PROGRAM: message            (a usage error, followed by the hint line)
//   Try 'PROGRAM COMMAND --help'.
//
// A command is a function int run(int argc, char** argv), argv[0] being the
// command's name; it uses the argument reader of cliargs.h (options anywhere,
// "--" ends them, "-" is an operand) and returns an exit code (kExitOk done,
// kExitFailed failed, kExitUsage wrong usage). A command that needs pictures
// (and with them Qt) runs from the picture module: its record's run is
// runInPictureModule (picturemodule.h).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"

namespace cli {

using core::kExitFailed;
using core::kExitOk;
using core::kExitUsage;

using core::parseArgs;
using core::ParsedArgs;
using core::wantsHelp;

struct Command {
  std::string_view name;
  // The arguments after the name, for the usage lines: broken at 80 columns
  // unless it holds line breaks of its own (then printed as written).
  std::string_view synopsis;
  std::string_view summary;  // what it does, for the overview (may span lines)
  std::string_view details;  // its options and what it prints, for its --help
  // Runs the command; "--help" has been handled. Returns an exit code.
  int (*run)(int argc, char** argv) = nullptr;
};

struct Program {
  std::string_view name;                     // "sorvane-cli", the first word of every message
  std::span<const Command* const> commands;  // in the order the overview lists them
  // The overview's last lines, after those that name --help and --version:
  // the conventions of the program's arguments and its exit status.
  std::string_view conventions;
  // Whether a command's --help indents its summary as the overview does
  // (six blanks a line) or prints it flush left.
  bool indentHelpSummary = false;
};

// Runs the program on the arguments that follow its name (argv[0] the
// first of them): no arguments (the overview on standard error, kExitUsage),
// --help, -h or help (the overview), --version ("PROGRAM VERSION"), or
// COMMAND [ARGS...] with the options allowed before the name too. Nothing
// thrown leaves it: "out of memory" or "internal error: ..." is said, and
// the status is kExitFailed.
int runProgram(const Program& program, int argc, char** argv);

// The running program's name, the first word of its messages: set by
// runProgram, and in the picture module by the program that loads it.
std::string_view programName();
void setProgramName(std::string_view name);

// "Usage: PROGRAM COMMAND [ARGS...]", every command's usage lines and
// summary, then the conventions.
std::string overview(const Program& program);
// A command's --help: "Usage: PROGRAM NAME SYNOPSIS", its summary and
// details.
std::string helpText(const Program& program, const Command& command);
// lead followed by synopsis, broken into lines of at most 80 columns at the
// spaces outside brackets, the lines after the first indented under the
// synopsis's start; a synopsis with a line break of its own is kept as
// written. Ends with a line feed.
std::string usageLines(std::string_view lead, std::string_view synopsis);

// Runs run and returns its status; what it throws is said as runProgram says
// it, and the status is then kExitFailed.
int runGuarded(const std::function<int()>& run);

// Writes "PROGRAM: message" and "Try 'PROGRAM NAME --help'." to standard
// error; returns kExitUsage.
int usageError(const Command& command, std::string_view message);
// Writes "PROGRAM: message" to standard error; returns kExitFailed.
int printError(std::string_view message);
// Writes "PROGRAM: FILE: reason" to standard error; returns kExitFailed.
int printFileError(std::string_view file, std::string_view reason);
// Writes text to standard output. False (after saying why) when the output
// could not be written, for example on a full disk.
bool writeOut(std::string_view text);

// argv after the command's name, as string views.
std::vector<std::string_view> commandArgs(int argc, char** argv);

}  // namespace cli
