// sorvane-cli: the command line face of the core, for scripts and checks.
// Every command is one Command record in kCommands, its code in a file of its
// own (cmd_<name>.cpp is picked up by the build; another file is added to
// sorvane-cli's sources in CMakeLists.txt). Its run function takes argv with
// the command's name in argv[0], so a command written as
// int runExport(int argc, char** argv) fits as it is. Export and import run
// from the picture module (batch_commands.h).

#include "cli/batch_commands.h"
#include "cli/cli.h"
#include "cli/common/command.h"

namespace cli {

extern const Command kListCommand;
extern const Command kScanCommand;

namespace {

const Command* const kCommands[] = {
    &kListCommand,
    &kScanCommand,
    &kExportCommand,
    &kImportCommand,
};

const Program kSorvaneCli = {
    kProgram,
    kCommands,
    "Options may stand before or after the arguments; -- ends them. A DETECTFILE\n"
    "of - is read from standard input (list, scan).\n"
    "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages and progress go\n"
    "to standard error.\n",
    /*indentHelpSummary=*/false,
};

}  // namespace

}  // namespace cli

int main(int argc, char** argv) { return cli::runProgram(cli::kSorvaneCli, argc, argv); }
