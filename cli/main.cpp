// sorvane-cli: the command line face of the core, for scripts and checks.
// Every subcommand is one Subcommand record in kCommands, its code in a file
// of its own (cmd_<name>.cpp is picked up by the build; another file is added
// to sorvane-cli's sources in CMakeLists.txt). Its run function takes argv
// with the command's name in argv[0], so a command written as
// int runExport(int argc, char** argv) fits as it is.

#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace cli {

extern const Subcommand kListCommand;
extern const Subcommand kScanCommand;
extern const Subcommand kExportCommand;
extern const Subcommand kImportCommand;

namespace {

const Subcommand* const kCommands[] = {
    &kListCommand,
    &kScanCommand,
    &kExportCommand,
    &kImportCommand,
};

std::string overview() {
  std::string text = "Usage: " + std::string(kProgram) + " COMMAND [ARGS...]\n\nCommands:\n";
  for (const Subcommand* command : kCommands) {
    text += usageLines("  " + std::string(kProgram) + " " + std::string(command->name) + " ",
                       command->synopsis) +
            "      " + std::string(command->summary) + "\n";
  }
  text += "\n" + std::string(kProgram) + " COMMAND --help shows the options of a command,\n" +
          std::string(kProgram) + " --version the version.\n" +
          "Options may stand before or after the arguments; -- ends them. A DETECTFILE\n"
          "of - is read from standard input (list, scan).\n"
          "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages and progress go\n"
          "to standard error.\n";
  return text;
}

// argv[0] is the first argument after the program's name.
int dispatch(int argc, char** argv) {
  std::vector<std::string_view> names;
  for (const Subcommand* command : kCommands) names.push_back(command->name);
  if (!core::moveCommandFirst(argc, argv, names))
    return core::printUsageError(kProgram, {}, "unknown option '" + std::string(argv[0]) + "'");
  const std::vector<std::string_view> args(argv, argv + argc);
  if (const std::optional<int> done =
          core::runProgramArguments(args, kProgram, SORVANE_VERSION, overview))
    return *done;
  const std::string_view name = args.front();
  for (const Subcommand* command : kCommands) {
    if (command->name != name) continue;
    if (wantsHelp(std::span(args).subspan(1))) {
      return writeOut(helpText(*command)) ? kExitOk : kExitFailed;
    }
    return command->run(argc, argv);
  }
  return core::printUsageError(kProgram, {}, "unknown command '" + std::string(name) + "'");
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
  try {
    return argc > 0 ? cli::dispatch(argc - 1, argv + 1) : cli::dispatch(0, argv);
  } catch (const std::bad_alloc&) {
    cli::printError("out of memory");
  } catch (const std::exception& e) {
    cli::printError(std::string("internal error: ") + e.what());
  }
  return cli::kExitFailed;
}
