// quendal-cli: the search program's jobs without its window, for scripts.
// Every command is one Command record in kRunners, its code in a file of its
// own (cmd_<name>.cpp): findtext, guess-width and find-pictures run here, free
// of Qt; strip and bmp2hex need the image code and run from
// libquendal-cli-pictures.so (pictures_module.cpp), loaded only when one of
// them is asked for.

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cliargs.h"
#include "moduleload.h"
#include "picture_commands.h"
#include "quendal_cli.h"

namespace quendal::cli {
namespace {

int runPictureJob(PictureJob job, int argc, char** argv) {
  // Beside the program in the build tree; below the library folder once
  // installed (QUENDAL_PICTURE_LIBDIR is that folder relative to the
  // program's).
  const core::Result<void*> entry =
      core::loadModuleEntry(kPictureLibrary, QUENDAL_PICTURE_LIBDIR, kPictureEntry);
  if (!entry.ok()) {
    return printError("cannot load the picture code: " + entry.status().message());
  }
  using Entry = int (*)(int, int, char**);
  return reinterpret_cast<Entry>(*entry)(static_cast<int>(job), argc, argv);
}

int runStripJob(int argc, char** argv) { return runPictureJob(kStripJob, argc, argv); }
int runBmp2HexJob(int argc, char** argv) { return runPictureJob(kBmp2HexJob, argc, argv); }

struct Runner {
  const Command* command;
  int (*run)(int argc, char** argv);
};

// In the order --help lists them.
const Runner kRunners[] = {
    {&kStripCommand, &runStripJob},
    {&kFindTextCommand, &runFindText},
    {&kBmp2HexCommand, &runBmp2HexJob},
    {&kGuessWidthCommand, &runGuessWidth},
    {&kFindPicturesCommand, &runFindPictures},
};

// The summary's lines, each indented by six blanks.
std::string indented(std::string_view text) {
  std::string out = "      ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "      ";
  }
  return out + "\n";
}

std::string usageLine(const Command& command) {
  return std::string(kProgram) + " " + std::string(command.name) + " " +
         std::string(command.synopsis);
}

std::string overview() {
  std::string text = "Usage: " + std::string(kProgram) + " COMMAND [ARGS...]\n\nCommands:\n";
  for (const Runner& runner : kRunners) {
    text += "  " + usageLine(*runner.command) + "\n" + indented(runner.command->summary);
  }
  text += "\n" + std::string(kProgram) + " COMMAND --help shows the options of a command,\n" +
          std::string(kProgram) +
          " --version the version.\n"
          "Options may stand before or after the arguments; -- ends them. A file of - is\n"
          "read from standard input (bmp2hex's IMAGEFILE, the DETECTFILE of strip and\n"
          "find-pictures). --json (findtext, guess-width, find-pictures) prints one\n"
          "JSON document instead of the lines. Every number is written whole, in the\n"
          "base its help names, without a sign.\n"
          "Exit status: 0 done, 1 the job failed, 2 wrong usage. Messages go to\n"
          "standard error.\n";
  return text;
}

std::string helpText(const Command& command) {
  std::string text = "Usage: " + usageLine(command) + "\n" + indented(command.summary);
  if (!command.details.empty()) text += "\n" + std::string(command.details);
  return text;
}

// argv[0] is the first argument after the program's name.
int dispatch(int argc, char** argv) {
  std::vector<std::string_view> names;
  for (const Runner& runner : kRunners) names.push_back(runner.command->name);
  if (!core::moveCommandFirst(argc, argv, names))
    return core::printUsageError(kProgram, {}, "unknown option '" + std::string(argv[0]) + "'");
  const std::vector<std::string_view> args(argv, argv + argc);
  if (const std::optional<int> done =
          core::runProgramArguments(args, kProgram, SORVANE_VERSION, overview))
    return *done;
  const std::string_view name = args.front();
  for (const Runner& runner : kRunners) {
    if (runner.command->name != name) continue;
    if (core::wantsHelp(std::span(args).subspan(1))) {
      return writeOut(helpText(*runner.command)) ? kExitOk : kExitFailed;
    }
    return runner.run(argc, argv);
  }
  return core::printUsageError(kProgram, {}, "unknown command '" + std::string(name) + "'");
}

}  // namespace
}  // namespace quendal::cli

int main(int argc, char** argv) {
  try {
    return argc > 0 ? quendal::cli::dispatch(argc - 1, argv + 1) : quendal::cli::dispatch(0, argv);
  } catch (const std::bad_alloc&) {
    quendal::cli::printError("out of memory");
  } catch (const std::exception& e) {
    quendal::cli::printError(std::string("internal error: ") + e.what());
  }
  return quendal::cli::kExitFailed;
}
