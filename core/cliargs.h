// The conventions that both command lines follow, free of Qt: exit codes,
// the splitting of a command's arguments into options and operands, and the
// shape of a message about a file.
//
// Options may stand before, between or after the operands; "--" ends them,
// so that an operand may begin with "-". A lone "-" is an operand (standard
// input where a command reads a file once). An option that takes a value is
// given as "--name VALUE" or "--name=VALUE".
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace core {

enum CliExit : int {
  kExitOk = 0,      // the job was done
  kExitFailed = 1,  // the job failed (unreadable file, read error, write error)
  kExitUsage = 2,   // the command line was wrong
};

// An option a command knows: its name with the dashes ("--json"), and
// whether a value follows it.
struct CliOption {
  std::string_view name;
  bool takesValue = false;
};

struct ParsedArgs {
  std::vector<std::string_view> flags;  // options given, each once, in order
  std::vector<std::pair<std::string_view, std::string_view>> values;  // last one wins
  std::vector<std::string_view> operands;
  bool has(std::string_view flag) const;
  // The value of an option that takes one; empty when it was not given.
  std::string_view value(std::string_view option) const;
};

// Fails with "unknown option '...'" naming the first unknown option, or
// "option '...' needs a value" (also "--flag=x" for an option without a
// value: "option '--flag' takes no value").
Result<ParsedArgs> parseArgs(std::span<const std::string_view> args,
                             std::span<const CliOption> known);
// The same for commands whose options take no value.
Result<ParsedArgs> parseArgs(std::span<const std::string_view> args,
                             std::span<const std::string_view> knownFlags);

// True when "--help" or "-h" stands before any "--".
bool wantsHelp(std::span<const std::string_view> args);

// "PROGRAM: FILE: REASON\n", the one shape of a message about a file; a
// file named "-" is standard input.
std::string fileMessage(std::string_view program, std::string_view file, std::string_view reason);

// The bytes of standard input to its end. A read error fails with its cause
// ("Is a directory").
Result<std::string> readStandardInput();

// Writes text to standard output and flushes it. A failed write says
// "PROGRAM: cannot write the output: REASON" on standard error; false then.
bool writeOutput(std::string_view program, std::string_view text);

// What a command line does before it looks for a command, args being what
// follows the program's name: none (the overview on standard error, wrong
// usage), "--help", "-h" or "help" (the overview), "--version" ("PROGRAM
// VERSION"). The exit status of that, or nothing when args name a command.
std::optional<int> runProgramArguments(std::span<const std::string_view> args,
                                       std::string_view program, std::string_view version,
                                       const std::function<std::string()>& overview);

}  // namespace core
