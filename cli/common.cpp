#include <string>

#include "cli/cli.h"
#include "cli/common/inputs.h"
#include "core/labeltext.h"
#include "core/posixfile.h"

namespace cli {

DetectLoad loadDetectFile(const std::string& path, core::DetectVariant variant,
                          core::ElementTable& table, core::NodeTree& tree) {
  DetectLoad load;
  load.result = readDetectInput(path, variant, table, tree);
  if (core::notOpened(load.result)) {
    // Standard input says why it could not be read; a file is looked at
    // again for the reason.
    printFileError(path, path == "-" ? load.result.message() : core::readFailureReason(path));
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

}  // namespace cli
