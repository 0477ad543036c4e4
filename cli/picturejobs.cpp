#include "picturejobs.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli.h"
#include "posixfile.h"

namespace cli {
namespace {

// The folder of the running program, with a trailing '/'; empty when the
// system does not tell.
std::string programFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int runPictureJob(PictureJob job, int argc, char** argv) {
  const std::string folder = programFolder();
  // Beside the program in the build tree; below the library folder once
  // installed (SORVANE_PICTURE_LIBDIR is that folder relative to the
  // program's).
  const std::string candidates[] = {
      folder + kPictureLibrary,
      folder + SORVANE_PICTURE_LIBDIR "/" + kPictureLibrary,
  };
  std::string reasons;
  for (const std::string& path : candidates) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      reasons = why != nullptr ? why : path;
      continue;
    }
    using Entry = int (*)(int, int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(library, kPictureEntry));
    if (entry == nullptr) {
      reasons = path + ": no " + kPictureEntry;
      continue;
    }
    // The library stays loaded to the end of the process: its objects may
    // still be torn down at exit.
    return entry(static_cast<int>(job), argc, argv);
  }
  if (reasons.empty()) reasons = candidates[1] + ": " + core::errnoText(ENOENT);
  printError(std::string(kPictureLibrary) + ": cannot load the picture code: " + reasons);
  return kExitFailed;
}

}  // namespace cli
