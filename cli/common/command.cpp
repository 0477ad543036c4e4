#include "cli/common/command.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

// Set once, before any command runs.
std::string_view currentProgram = "cli";

// The summary's lines, each indented by six blanks.
std::string indented(std::string_view text) {
  std::string out = "      ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "      ";
  }
  return out + "\n";
}

// argv[0] is the first argument after the program's name.
int dispatch(const Program& program, int argc, char** argv) {
  std::vector<std::string_view> names;
  for (const Command* command : program.commands) names.push_back(command->name);
  if (!core::moveCommandFirst(argc, argv, names))
    return core::printUsageError(program.name, {}, "unknown option '" + std::string(argv[0]) + "'");
  const std::vector<std::string_view> args(argv, argv + argc);
  if (const std::optional<int> done = core::runProgramArguments(
          args, program.name, SORVANE_VERSION, [&program] { return overview(program); }))
    return *done;
  const std::string_view name = args.front();
  for (const Command* command : program.commands) {
    if (command->name != name) continue;
    if (wantsHelp(std::span(args).subspan(1))) {
      return writeOut(helpText(program, *command)) ? kExitOk : kExitFailed;
    }
    return command->run(argc, argv);
  }
  return core::printUsageError(program.name, {}, "unknown command '" + std::string(name) + "'");
}

}  // namespace

std::string_view programName() { return currentProgram; }

void setProgramName(std::string_view name) { currentProgram = name; }

int runProgram(const Program& program, int argc, char** argv) {
  setProgramName(program.name);
  // The program's name is not among the arguments.
  return runGuarded([&] {
    return argc > 0 ? dispatch(program, argc - 1, argv + 1) : dispatch(program, 0, argv);
  });
}

int runGuarded(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    printError("out of memory");
  } catch (const std::exception& e) {
    printError(std::string("internal error: ") + e.what());
  } catch (...) {
    printError("internal error");
  }
  return kExitFailed;
}

std::string usageLines(std::string_view lead, std::string_view synopsis) {
  if (synopsis.find('\n') != std::string_view::npos) {
    return std::string(lead) + std::string(synopsis) + "\n";
  }
  constexpr size_t kColumns = 80;
  // The synopsis's words, a bracketed group being one word.
  std::vector<std::string_view> words;
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i <= synopsis.size(); ++i) {
    const char c = i < synopsis.size() ? synopsis[i] : ' ';
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c != ' ' || depth > 0) continue;
    if (i > start) words.push_back(synopsis.substr(start, i - start));
    start = i + 1;
  }
  std::string text(lead);
  const std::string indent(lead.size(), ' ');
  size_t lineStart = 0;
  bool first = true;
  for (std::string_view word : words) {
    if (!first && text.size() - lineStart + 1 + word.size() > kColumns) {
      text += "\n";
      lineStart = text.size();
      text += indent;
    } else if (!first) {
      text += ' ';
    }
    text += word;
    first = false;
  }
  return text + "\n";
}

std::string overview(const Program& program) {
  const std::string name(program.name);
  std::string text = "Usage: " + name + " COMMAND [ARGS...]\n\nCommands:\n";
  for (const Command* command : program.commands) {
    text += usageLines("  " + name + " " + std::string(command->name) + " ", command->synopsis) +
            indented(command->summary);
  }
  text += "\n" + name + " COMMAND --help shows the options of a command,\n" + name +
          " --version the version.\n" + std::string(program.conventions);
  return text;
}

std::string helpText(const Program& program, const Command& command) {
  std::string text =
      usageLines("Usage: " + std::string(program.name) + " " + std::string(command.name) + " ",
                 command.synopsis);
  text +=
      program.indentHelpSummary ? indented(command.summary) : std::string(command.summary) + "\n";
  if (!command.details.empty()) text += "\n" + std::string(command.details);
  return text;
}

int usageError(const Command& command, std::string_view message) {
  return core::printUsageError(programName(), command.name, message);
}

int printError(std::string_view message) {
  const std::string text = std::string(programName()) + ": " + core::terminalText(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

int printFileError(std::string_view file, std::string_view reason) {
  const std::string text = core::fileMessage(programName(), file, reason);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

bool writeOut(std::string_view text) { return core::writeOutput(programName(), text); }

std::vector<std::string_view> commandArgs(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string_view>(argv + 1, argv + argc)
                  : std::vector<std::string_view>();
}

}  // namespace cli
