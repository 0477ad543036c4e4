// The files that the commands read, opened one way: a file is looked at
// before it is opened (a FIFO is refused, not waited for), and what keeps it
// from being read is said as "PROGRAM: FILE: reason".
#pragma once

#include <string>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/result.h"

namespace cli {

// False, after saying "PROGRAM: FILE: reason", when path cannot be read as a
// file (missing, a folder, a FIFO, no right to read it).
bool checkReadable(const std::string& path);

// The fullflash mapped for a search; false, after saying why, when it cannot
// be read.
bool openFullflash(const std::string& path, core::MappedFile& file);

// Reads a detect file into table and tree; "-" reads standard input to its
// end, and a failure there fails as NotOpened with its reason. Says nothing:
// each program reports a detect file that cannot be read in its own way.
core::Status readDetectInput(const std::string& path, core::DetectVariant variant,
                             core::ElementTable& table, core::NodeTree& tree);

}  // namespace cli
