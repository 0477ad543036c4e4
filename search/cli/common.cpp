// The known elements that quendal-cli's find-pictures and strip leave out
// or mark, in the program and in the picture module.

#include <string>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "search/cli/quendal_cli.h"

namespace quendal::cli {

core::Result<std::vector<core::KnownRange>> knownRanges(const std::string& detectFile,
                                                        const std::string& fullflash) {
  core::ElementTable table;
  core::NodeTree tree;
  // Looked at before it is opened: a FIFO is refused, not waited for.
  if (detectFile != "-" && !::cli::checkReadable(detectFile)) {
    return core::Status::Error("not readable");
  }
  const core::Status read =
      ::cli::readDetectInput(detectFile, core::DetectVariant::SearchProgram, table, tree);
  if (!read.ok()) {
    printFileError(detectFile, read.message());
    return read;
  }
  core::MappedFile file;
  if (!openFullflash(fullflash, file)) return core::Status::Error("not opened");
  std::vector<core::KnownRange> ranges =
      core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, file.bytes());
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    printError(unchanged.message());
    return unchanged;
  }
  return ranges;
}

}  // namespace quendal::cli
