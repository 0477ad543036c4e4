#include "cli/common/inputs.h"

#include "cli/common/cliargs.h"
#include "cli/common/command.h"
#include "core/posixfile.h"

namespace cli {

bool checkReadable(const std::string& path) {
  if (const std::string why = core::unreadableReason(path); !why.empty()) {
    printFileError(path, why);
    return false;
  }
  return true;
}

bool openFullflash(const std::string& path, core::MappedFile& file) {
  if (!checkReadable(path)) return false;
  if (core::Status opened = file.open(path); !opened.ok()) {
    printFileError(path, opened.message());
    return false;
  }
  return true;
}

core::Status readDetectInput(const std::string& path, core::DetectVariant variant,
                             core::ElementTable& table, core::NodeTree& tree) {
  if (path != "-") return core::readDetectFile(path, variant, table, tree);
  const core::Result<std::string> bytes = core::readStandardInput();
  if (!bytes.ok())
    return core::Status::Error(bytes.status().message(), core::StatusCode::NotOpened);
  return core::parseDetectFile(*bytes, variant, table, tree);
}

}  // namespace cli
