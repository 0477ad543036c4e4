// Shared libraries that a command line loads only when a job needs them (the
// picture jobs, which need Qt): looked for in the running program's own
// folder (the build tree) and then in a folder given relative to it (the
// installed library folder).
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace core {

// The address of `symbol` in the library `file`, loaded from the program's
// folder or, failing that, from `relativeDir` below it. The library stays
// loaded to the end of the process. The file is looked at before the loader
// gets it: one that is no regular file (a FIFO) or is cut short (a
// half-copied install) fails with "PATH: not a regular file" or "PATH: not a
// complete shared library (cut short)" instead of hanging or faulting. Fails
// with the loader's reason, or "FOLDER/FILE: No such file or directory" when
// neither place holds it.
Result<void*> loadModuleEntry(std::string_view file, std::string_view relativeDir,
                              const char* symbol);

}  // namespace core
