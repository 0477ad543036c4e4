// quendal-cli: the search program's jobs without its window, for scripts.
// Every command is one Command record in kCommands, its code in a file of its
// own (cmd_<name>.cpp): findtext, guess-width and find-pictures run here, free
// of Qt; strip and bmp2hex need the image code and run from the picture
// module (picture_commands.h), loaded only when one of them is asked for.

#include "cli/common/command.h"
#include "search/cli/picture_commands.h"
#include "search/cli/quendal_cli.h"

namespace quendal::cli {
namespace {

// In the order --help lists them.
const Command* const kCommands[] = {&kStripCommand, &kFindTextCommand, &kBmp2HexCommand,
                                    &kGuessWidthCommand, &kFindPicturesCommand};

const ::cli::Program kQuendalCli = {
    kProgram,
    kCommands,
    "Options may stand before or after the arguments; -- ends them. A file of - is\n"
    "read from standard input (bmp2hex's IMAGEFILE, the DETECTFILE of strip and\n"
    "find-pictures). --json (findtext, guess-width, find-pictures) prints one\n"
    "JSON document instead of the lines. Every number is written whole, in the\n"
    "base its help names, without a sign.\n"
    "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages go to\n"
    "standard error.\n",
    /*indentHelpSummary=*/true,
};

}  // namespace
}  // namespace quendal::cli

int main(int argc, char** argv) { return ::cli::runProgram(quendal::cli::kQuendalCli, argc, argv); }
