/*
 * Loads a shared library from the running program's folder, or from a folder below it, and returns
 * the address of one symbol in it, or an error text saying why neither place served.
 */
#include "moduleload.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <vector>

#include "posixfile.h"

namespace core {
namespace {

// The folder of the running program, with a trailing '/'; empty when the
// system does not tell.
std::string programFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently, so a full buffer counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Result<void*> loadModuleEntry(std::string_view file, std::string_view relativeDir,
                              const char* symbol) {
  const std::string folder = programFolder();
  const std::string candidates[] = {
      folder + std::string(file),
      folder + std::string(relativeDir) + "/" + std::string(file),
  };
  std::string reasons;
  for (const std::string& path : candidates) {
    // Skipped without a reason, so that one recorded for the first candidate survives.
    if (::access(path.c_str(), F_OK) != 0) continue;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      reasons = why != nullptr ? why : path;
      continue;
    }
    void* entry = ::dlsym(library, symbol);
    if (entry == nullptr) {
      reasons = path + ": no " + symbol;
      continue;
    }
    // The library stays open, since entry points into it.
    return entry;
  }
  // Still empty only when neither file was found.
  if (reasons.empty()) reasons = candidates[1] + ": " + errnoText(ENOENT);
  return Status::Error(reasons);
}

}  // namespace core
