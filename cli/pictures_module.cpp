// The picture module of both command lines: the commands that need the image
// code, and with it Qt, as a shared library of their own
// (cli/common/picturemodule.h), loaded only when one of them runs, so that
// the other commands and --help start without Qt.

#include "cli/batch_commands.h"
#include "cli/cli.h"
#include "cli/common/picturemodule.h"
#include "cli/export_import.h"
#include "search/cli/picture_commands.h"
#include "search/cli/quendal_cli.h"

namespace {

constexpr cli::PictureJob kJobs[] = {
    {cli::kProgram, cli::kExportCommand.name, &cli::runExport},
    {cli::kProgram, cli::kImportCommand.name, &cli::runImport},
    {quendal::cli::kProgram, quendal::cli::kStripCommand.name, &quendal::cli::runStrip},
    {quendal::cli::kProgram, quendal::cli::kBmp2HexCommand.name, &quendal::cli::runBmp2Hex},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int sorvane_cli_picture_job(const char* program,
                                                                              int argc,
                                                                              char** argv) {
  return cli::runPictureJob(kJobs, program, argc, argv);
}
