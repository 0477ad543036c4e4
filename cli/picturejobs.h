// How sorvane-cli reaches its picture jobs: they live in a shared library
// loaded on first use, from the program's own folder (the build tree) or from
// the installed library folder beside it.
#pragma once

namespace cli {

enum PictureJob : int {
  kExportJob = 1,
  kImportJob = 2,
};

// The library's file name and its one entry point:
// int sorvane_cli_picture_job(int job, int argc, char** argv).
inline constexpr const char* kPictureLibrary = "libsorvane-cli-pictures.so";
inline constexpr const char* kPictureEntry = "sorvane_cli_picture_job";

// Loads the library and runs the job with argv as the command's run
// function takes it. When the library cannot be loaded, says so on standard
// error and returns kExitFailed.
int runPictureJob(PictureJob job, int argc, char** argv);

}  // namespace cli
