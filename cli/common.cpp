#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli.h"
#include "labeltext.h"
#include "posixfile.h"

namespace cli {

bool ParsedArgs::has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

core::Result<ParsedArgs> parseArgs(std::span<const std::string_view> args,
                                   std::span<const std::string_view> knownFlags) {
  ParsedArgs parsed;
  std::string unknown;
  bool optionsEnded = false;
  for (std::string_view arg : args) {
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      parsed.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (std::find(knownFlags.begin(), knownFlags.end(), arg) != knownFlags.end()) {
      if (!parsed.has(arg)) parsed.flags.push_back(arg);
    } else if (unknown.empty()) {
      unknown = "unknown option '" + std::string(arg) + "'";
    }
  }
  if (!unknown.empty()) return core::Status::Error(unknown);
  return parsed;
}

bool wantsHelp(std::span<const std::string_view> args) {
  for (std::string_view arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string helpText(const Subcommand& command) {
  std::string text = "Usage: " + std::string(kProgram) + " " + std::string(command.name) + " " +
                     std::string(command.synopsis) + "\n" + std::string(command.summary) + "\n";
  if (!command.details.empty()) text += "\n" + std::string(command.details);
  return text;
}

int usageError(const Subcommand& command, std::string_view message) {
  std::string text = std::string(kProgram) + " " + std::string(command.name) + ": " +
                     std::string(message) + "\nUsage: " + std::string(kProgram) + " " +
                     std::string(command.name) + " " + std::string(command.synopsis) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitUsage;
}

void printError(std::string_view message) {
  std::string text = std::string(kProgram) + ": " + std::string(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

DetectLoad loadDetectFile(const std::string& path, core::DetectVariant variant,
                          core::ElementTable& table, core::NodeTree& tree) {
  DetectLoad load;
  load.result = core::openErkennFile(path, variant, table, tree);
  if (core::notOpened(load.result)) {
    printError("cannot open detect file '" + path + "': " + core::readFailureReason(path));
    load.exitCode = kExitFailed;
  } else if (!load.result.ok()) {
    load.exitCode = kExitFailed;
  }
  return load;
}

void printDetectError(const core::Status& result) {
  // The description may quote a label: shown by the labels' rule.
  std::string text =
      std::string(core::kDetectErrorPrefix) + core::labelText(result.message()) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool writeOut(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return true;
  }
  const int error = errno;
  printError("cannot write the output: " + core::errnoText(error));
  return false;
}

}  // namespace cli
