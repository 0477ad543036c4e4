// The messages, the output and the opening of files that quendal-cli's
// commands share, in the program and in its picture library.

#include <cerrno>
#include <cstdio>

#include "detectfile.h"
#include "elementtable.h"
#include "flashfile.h"
#include "posixfile.h"
#include "quendal_cli.h"

namespace quendal::cli {

int usageError(const Command& command, std::string_view message) {
  return core::printUsageError(kProgram, command.name, message);
}

int printError(std::string_view message) {
  const std::string text = std::string(kProgram) + ": " + core::terminalText(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

int printFileError(std::string_view file, std::string_view reason) {
  const std::string text = core::fileMessage(kProgram, file, reason);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitFailed;
}

bool writeOut(std::string_view text) { return core::writeOutput(kProgram, text); }

std::vector<std::string_view> commandArgs(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string_view>(argv + 1, argv + argc)
                  : std::vector<std::string_view>();
}

bool openFlash(const std::string& path, core::MappedFile& file) {
  // Looked at before it is opened: a FIFO is refused, not waited for.
  if (const std::string why = core::unreadableReason(path); !why.empty()) {
    printFileError(path, why);
    return false;
  }
  if (core::Status opened = file.open(path); !opened.ok()) {
    printFileError(path, opened.message());
    return false;
  }
  return true;
}

core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash) {
  core::ElementTable table;
  core::NodeTree tree;
  core::Status read;
  if (detectFile == "-") {
    const core::Result<std::string> bytes = core::readStandardInput();
    if (!bytes.ok()) {
      printFileError(detectFile, bytes.status().message());
      return bytes.status();
    }
    read = core::parseDetectFile(*bytes, core::DetectVariant::SearchProgram, table, tree);
  } else {
    // Looked at before it is opened: a FIFO is refused, not waited for.
    if (const std::string why = core::unreadableReason(detectFile); !why.empty()) {
      printFileError(detectFile, why);
      return core::Status::Error(why);
    }
    read = core::readDetectFile(detectFile, core::DetectVariant::SearchProgram, table, tree);
  }
  if (!read.ok()) {
    printFileError(detectFile, read.message());
    return read;
  }
  core::MappedFile file;
  if (core::Status opened = file.open(fullflash); !opened.ok()) {
    printFileError(fullflash, opened.message());
    return opened;
  }
  std::vector<core::KnownRange> ranges =
      core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, file.bytes());
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    printError(unchanged.message());
    return unchanged;
  }
  return ranges;
}

}  // namespace quendal::cli
