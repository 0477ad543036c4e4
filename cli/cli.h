// What sorvane-cli's commands share besides the frame of both command lines
// (cli/common/command.h: the record, dispatch, help and messages): the
// reading of a detect file as the editor reads it. A command lives in its own
// cmd_<name>.cpp, defines one Command and is added to the list in main.cpp.
#pragma once

#include <string>
#include <string_view>

#include "cli/common/command.h"
#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/result.h"

namespace cli {

inline constexpr std::string_view kProgram = "sorvane-cli";

// Reads a detect file into table and tree; "-" reads standard input to its
// end. A file that cannot be opened (a FIFO or a device is refused without
// being waited for) is reported here as "sorvane-cli: FILE: reason"
// (kExitFailed, nothing read). A read error is left to the caller, which may
// print the records read before it: then !result.ok().
struct DetectLoad {
  core::Status result;
  int exitCode = kExitOk;
};
DetectLoad loadDetectFile(const std::string& path, core::DetectVariant variant,
                          core::ElementTable& table, core::NodeTree& tree);

// Writes "sorvane-cli: FILE: Error in File (Erkenndatei): " and the
// description to standard error.
void printDetectError(std::string_view path, const core::Status& result);

}  // namespace cli
