#include "cli/picturejobs.h"

#include <string>

#include "cli/cli.h"
#include "cli/common/moduleload.h"

namespace cli {

int runPictureJob(PictureJob job, int argc, char** argv) {
  // Beside the program in the build tree; below the library folder once
  // installed (SORVANE_PICTURE_LIBDIR is that folder relative to the
  // program's).
  const core::Result<void*> entry =
      core::loadModuleEntry(kPictureLibrary, SORVANE_PICTURE_LIBDIR, kPictureEntry);
  if (!entry.ok()) {
    printError("cannot load the picture code: " + entry.status().message());
    return kExitFailed;
  }
  using Entry = int (*)(int, int, char**);
  return reinterpret_cast<Entry>(*entry)(static_cast<int>(job), argc, argv);
}

}  // namespace cli
