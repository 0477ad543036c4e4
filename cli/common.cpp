#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/labeltext.h"
#include "core/posixfile.h"

namespace cli {

std::string usageLines(std::string_view lead, std::string_view synopsis) {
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

std::string helpText(const Subcommand& command) {
  std::string text =
      usageLines("Usage: " + std::string(kProgram) + " " + std::string(command.name) + " ",
                 command.synopsis) +
      std::string(command.summary) + "\n";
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
    load.result = core::readDetectFile(path, variant, table, tree);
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
