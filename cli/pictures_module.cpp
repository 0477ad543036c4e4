// The picture jobs of sorvane-cli (export and import) as a shared library of
// their own. They need the image code, and with it Qt; the program loads
// this library only when one of them runs (picturejobs.cpp), so that list,
// scan and --help start without it.

#include <exception>
#include <new>
#include <string>

#include "cli/cli.h"
#include "cli/export_import.h"
#include "cli/picturejobs.h"

extern "C" __attribute__((visibility("default"))) int sorvane_cli_picture_job(int job, int argc,
                                                                              char** argv) {
  // Nothing thrown here may reach the program: it has a C++ run time of its
  // own.
  try {
    switch (job) {
      case cli::kExportJob:
        return cli::runExport(argc, argv);
      case cli::kImportJob:
        return cli::runImport(argc, argv);
      default:
        return cli::kExitFailed;
    }
  } catch (const std::bad_alloc&) {
    cli::printError("out of memory");
  } catch (const std::exception& e) {
    cli::printError(std::string("internal error: ") + e.what());
  } catch (...) {
    cli::printError("internal error");
  }
  return cli::kExitFailed;
}
