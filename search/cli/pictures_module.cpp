// quendal-cli's picture jobs, strip and bmp2hex, as a library of their own:
// they need the image code, and with it Qt. The program loads this library
// only when one of them runs, so that its other commands and --help start
// without Qt.

#include <exception>
#include <new>
#include <string>

#include "quendal_cli.h"

extern "C" __attribute__((visibility("default"))) int quendal_cli_picture_job(int job, int argc,
                                                                              char** argv) {
  // Nothing thrown here may reach the program: it has a C++ run time of its
  // own.
  try {
    switch (job) {
      case quendal::cli::kStripJob:
        return quendal::cli::runStrip(argc, argv);
      case quendal::cli::kBmp2HexJob:
        return quendal::cli::runBmp2Hex(argc, argv);
      default:
        return quendal::cli::kExitFailed;
    }
  } catch (const std::bad_alloc&) {
    quendal::cli::printError("out of memory");
  } catch (const std::exception& e) {
    quendal::cli::printError(std::string("internal error: ") + e.what());
  } catch (...) {
    quendal::cli::printError("internal error");
  }
  return quendal::cli::kExitFailed;
}
