#include "cli/common/picturemodule.h"

#include <string>

#include "cli/common/command.h"
#include "cli/common/moduleload.h"

namespace cli {

int runInPictureModule(int argc, char** argv) {
  // Beside the program in the build tree; below the library folder once
  // installed (SORVANE_PICTURE_LIBDIR is that folder relative to the
  // program's).
  const core::Result<void*> entry =
      core::loadModuleEntry(kPictureLibrary, SORVANE_PICTURE_LIBDIR, kPictureEntry);
  if (!entry.ok()) return printError("cannot load the picture code: " + entry.status().message());
  using Entry = int (*)(const char*, int, char**);
  const std::string program(programName());
  return reinterpret_cast<Entry>(*entry)(program.c_str(), argc, argv);
}

int runPictureJob(std::span<const PictureJob> jobs, const char* program, int argc, char** argv) {
  setProgramName(program);
  const std::string_view name = argc > 0 ? argv[0] : "";
  for (const PictureJob& job : jobs) {
    if (job.program == program && job.command == name) {
      return runGuarded([&] { return job.run(argc, argv); });
    }
  }
  return printError("the picture code has no command '" + std::string(name) + "'");
}

}  // namespace cli
