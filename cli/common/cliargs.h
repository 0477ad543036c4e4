// The conventions that both command lines follow, free of Qt: exit codes,
// the splitting of a command's arguments into options and operands, and the
// shape of a message about a file.
//
// Options may stand before, between or after the operands; "--" ends them,
// so that an operand may begin with "-". A lone "-" is an operand (standard
// input where a command reads a file once). An option that takes a value is
// given as "--name VALUE" or "--name=VALUE".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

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
// file named "-" is standard input. File and reason are shown by
// terminalText.
std::string fileMessage(std::string_view program, std::string_view file, std::string_view reason);

// Text that may hold bytes from a file or a file name, made safe for a
// terminal: UTF-8 passes, a tab, line feed, carriage return and backslash
// become \t, \n, \r and \\, every other control character (C0, DEL, C1) and
// every byte that is not part of well-formed UTF-8 becomes \xHH.
std::string terminalText(std::string_view bytes);

// The most that a command reads from standard input, the same as for a
// file given by name.
inline constexpr uint64_t kMaxInputBytes = uint64_t{1} << 30;

// The bytes of standard input to its end. A read error fails with its cause
// ("Is a directory"); more than limit bytes fail as a file that large does
// ("the file is larger than 1 GiB"), having read no more than limit + 1.
Result<std::string> readStandardInput(uint64_t limit = kMaxInputBytes);

// The one reader of the numbers on both command lines: the whole text is
// digits of base 10, or of base 16 with an optional "0x" or "0X" in front; no
// sign, no blanks, no exponent. Nothing when it is anything else or lies
// outside [least, most].
std::optional<uint64_t> readNumber(std::string_view text, int base, uint64_t least, uint64_t most);

// "Try 'PROGRAM --help'." or, for a command, "Try 'PROGRAM COMMAND --help'.":
// the line that follows a usage error.
std::string helpHint(std::string_view program, std::string_view command = {});

// A usage error: "PROGRAM: MESSAGE" and the hint, on standard error. Returns
// kExitUsage.
int printUsageError(std::string_view program, std::string_view command, std::string_view message);

// Writes text to standard output and flushes it. A failed write says
// "PROGRAM: cannot write the output: REASON" on standard error; false then.
bool writeOutput(std::string_view program, std::string_view text);

// Options may stand before the command's name too ("PROGRAM --json list
// FILE"): when argv[0] begins with "-" and is none of the program's own
// ("--help", "-h", "--version"), the first argument that is one of the
// commands' names is moved to the front, the options before it following
// it. argv is reordered in place, as getopt does; false when there is no
// such name.
bool moveCommandFirst(int argc, char** argv, std::span<const std::string_view> commands);

// What a command line does before it looks for a command, args being what
// follows the program's name: none (the overview on standard error, wrong
// usage), "--help", "-h" or "help" (the overview), "--version" ("PROGRAM
// VERSION"). The exit status of that, or nothing when args name a command.
std::optional<int> runProgramArguments(std::span<const std::string_view> args,
                                       std::string_view program, std::string_view version,
                                       const std::function<std::string()>& overview);

}  // namespace core
