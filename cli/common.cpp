#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli.h"
#include "labeltext.h"
#include "posixfile.h"

namespace cli {

std::string helpText(const Subcommand& command) {
  std::string text = "Usage: " + std::string(kProgram) + " " + std::string(command.name) + " " +
                     std::string(command.synopsis) + "\n" + std::string(command.summary) + "\n";
  if (!command.details.empty()) text += "\n" + std::string(command.details);
  return text;
}

int usageError(const Subcommand& command, std::string_view message) {
  return core::printUsageError(kProgram, command.name, message);
}

void printFileError(std::string_view file, std::string_view reason) {
  const std::string text = core::fileMessage(kProgram, file, reason);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void printError(std::string_view message) {
  std::string text = std::string(kProgram) + ": " + core::terminalText(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

DetectLoad loadDetectFile(const std::string& path, core::DetectVariant variant,
                          core::ElementTable& table, core::NodeTree& tree) {
  DetectLoad load;
  if (path == "-") {
    const core::Result<std::string> bytes = core::readStandardInput();
    if (!bytes.ok()) {
      printFileError(path, bytes.status().message());
      load.result = core::Status::Error(bytes.status().message(), core::StatusCode::NotOpened);
      load.exitCode = kExitFailed;
      return load;
    }
    load.result = core::parseDetectFile(*bytes, variant, table, tree);
  } else {
    load.result = core::openErkennFile(path, variant, table, tree);
  }
  if (core::notOpened(load.result)) {
    printFileError(path, core::readFailureReason(path));
    load.exitCode = kExitFailed;
  } else if (!load.result.ok()) {
    load.exitCode = kExitFailed;
  }
  return load;
}

void printDetectError(std::string_view path, const core::Status& result) {
  // The description may quote a label: shown by the labels' rule.
  printFileError(path, std::string(core::kDetectErrorPrefix) + core::labelText(result.message()));
}

bool writeOut(std::string_view text) { return core::writeOutput(kProgram, text); }

}  // namespace cli
