// sorvane-demo OUTDIR: writes demo-fullflash.bin, demo-detect.txt and
// demo-manifest.txt into OUTDIR (created when missing).

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/atomicfile.h"
#include "demo/demoflash.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "sorvane-demo: %s\n", message.c_str());
  return 1;
}

int run(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]).empty() || std::string_view(argv[1]) == "--help") {
    std::fprintf(argc == 2 && std::string_view(argv[1]) == "--help" ? stdout : stderr,
                 "Usage: sorvane-demo OUTDIR\n"
                 "Writes the demo fullflash (demo-fullflash.bin), its detect file\n"
                 "(demo-detect.txt) and where every picture lies (demo-manifest.txt).\n");
    return argc == 2 && std::string_view(argv[1]) == "--help" ? 0 : 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("cannot create '" + dir.string() + "': " + ec.message());

  demo::DemoFlash flash;
  if (const core::Status s = demo::buildDemoFlash(flash); !s.ok()) {
    return fail("cannot build the demo: " + s.message());
  }
  const std::string_view image(reinterpret_cast<const char*>(flash.image.data()),
                               flash.image.size());
  const std::pair<std::string, std::string_view> files[] = {
      {"demo-fullflash.bin", image},
      {"demo-detect.txt", flash.detectFile},
      {"demo-manifest.txt", flash.manifest},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = (dir / name).string();
    if (const core::Status s = core::writeFileAtomically(path, bytes); !s.ok()) {
      return fail("cannot write '" + path + "': " + s.message());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return fail(std::string("internal error: ") + e.what());
  }
}
