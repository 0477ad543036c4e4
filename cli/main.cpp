// sorvane-cli: the command line face of the core, for scripts and checks.
// Every subcommand is one Subcommand record in its own cmd_<name>.cpp; to add
// one, declare it below and put it into kCommands.

#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"

namespace cli {

extern const Subcommand kListCommand;
extern const Subcommand kScanCommand;

namespace {

const Subcommand* const kCommands[] = {
    &kListCommand,
    &kScanCommand,
};

std::string overview() {
  std::string text = "Usage: " + std::string(kProgram) + " COMMAND [ARGS...]\n\nCommands:\n";
  for (const Subcommand* command : kCommands) {
    text += "  " + std::string(kProgram) + " " + std::string(command->name) + " " +
            std::string(command->synopsis) + "\n      " + std::string(command->summary) + "\n";
  }
  text += "\n" + std::string(kProgram) + " COMMAND --help shows the options of a command.\n" +
          "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages go to standard "
          "error.\n";
  return text;
}

int dispatch(std::span<const std::string_view> args) {
  if (args.empty()) {
    const std::string text = overview();
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kExitUsage;
  }
  const std::string_view name = args.front();
  if (name == "--help" || name == "-h" || name == "help") {
    return writeOut(overview()) ? kExitOk : kExitFailed;
  }
  for (const Subcommand* command : kCommands) {
    if (command->name != name) continue;
    const auto rest = args.subspan(1);
    if (wantsHelp(rest)) return writeOut(helpText(*command)) ? kExitOk : kExitFailed;
    return command->run(rest);
  }
  const std::string text = std::string(kProgram) + ": unknown command '" + std::string(name) +
                           "'\n" + overview();
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitUsage;
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return cli::dispatch(args);
  } catch (const std::bad_alloc&) {
    cli::printError("out of memory");
  } catch (const std::exception& e) {
    cli::printError(std::string("internal error: ") + e.what());
  }
  return cli::kExitFailed;
}
