// The main of a fuzz target in a build without libFuzzer: runs
// LLVMFuzzerTestOneInput once on every file named on the command line and on
// every file below every folder named there. Arguments that begin with "-"
// (libFuzzer's options, such as -runs=0) are ignored, so one command line
// serves both builds. Fails when an argument cannot be read or nothing was
// found to replay, so a corpus that went missing is not a silent pass.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool collect(const std::string& arg, std::vector<fs::path>& files) {
  std::error_code ec;
  const fs::file_status status = fs::status(arg, ec);
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", arg.c_str(), ec.message().c_str());
    return false;
  }
  if (fs::is_regular_file(status)) {
    files.emplace_back(arg);
    return true;
  }
  if (!fs::is_directory(status)) {
    std::fprintf(stderr, "cannot read %s: not a file or folder\n", arg.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", arg.c_str(), ec.message().c_str());
    return false;
  }
  // A fixed order makes a failure reproducible from the log alone.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

bool readFile(const fs::path& path, std::vector<char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    if (!collect(argv[i], files)) return 2;
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no inputs to replay\n", argv[0]);
    return 1;
  }
  const bool verbose = std::getenv("FUZZ_REPLAY_VERBOSE") != nullptr;
  std::vector<char> bytes;
  for (const fs::path& path : files) {
    if (!readFile(path, bytes)) {
      std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      return 2;
    }
    if (verbose) std::fprintf(stderr, "replaying %s\n", path.c_str());
    // A buffer of exactly the input's size, so that a sanitizer build sees a
    // read past its end.
    const size_t size = bytes.size();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(copy.get(), bytes.data(), size);
    LLVMFuzzerTestOneInput(copy.get(), size);
  }
  std::printf("%s: replayed %zu inputs\n", argv[0], files.size());
  return 0;
}
