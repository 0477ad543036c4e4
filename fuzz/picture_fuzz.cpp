// The picture import path: bytes handed to loadPictureData (Qt's readers
// under our size checks and allocation limit), then surfaceToHex for an
// element of a given size, checked against the pixel-to-bit rule applied to
// a copy of the picture.
//
// Input: element width and height in pixels (1 + b % 96 each), then the file.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/mathconv.h"
#include "fuzz/fuzzcheck.h"
#include "imaging/imageio.h"
#include "imaging/raster.h"
#include "imaging/surface.h"

#if defined(__SANITIZE_ADDRESS__)
#define PICTURE_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_FUZZ_ASAN 1
#endif
#endif

#ifdef PICTURE_FUZZ_ASAN
// The leak check at exit walks the dynamic thread-local storage of the
// libraries that the application object loads, and the sanitizer of clang 14
// faults on the layout glibc gives it; heap memory is still checked.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// Without that walk, what GLib keeps only in thread-local storage from its
// start-up on looks lost; the font cache that pictures with text fill is
// given back by nobody before the exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libfontconfig.so\n";
}
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Some readers (pictures with text in them) need the application's fonts,
  // as they have them in the programs.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt's own event loop: the GLib one keeps memory of its own for ever.
  setenv("QT_NO_GLIB", "1", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int width = 1 + in.byte() % 96;
  const int height = 1 + in.byte() % 96;
  const std::string_view file = in.rest();

  const core::Result<QImage> loaded =
      core::loadPictureData(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
  if (!loaded) {
    FUZZ_CHECK(!loaded.status().message().empty(), "a failed load without a reason");
    return 0;
  }
  FUZZ_CHECK(!loaded->isNull(), "a null picture without a reason");
  const QImage& image = *loaded;
  FUZZ_CHECK(image.format() == QImage::Format_RGB32, std::to_string(image.format()));
  FUZZ_CHECK(image.width() > 0 && image.height() > 0 && image.width() <= core::kMaxPictureSide &&
                 image.height() <= core::kMaxPictureSide &&
                 int64_t{image.width()} * image.height() <= core::kMaxPicturePixels,
             std::to_string(image.width()) + " x " + std::to_string(image.height()));

  core::Surface surface;
  surface.setImage(image);
  FUZZ_CHECK(surface.width() == image.width() && surface.height() == image.height(), "size");
  const core::Surface before = surface;

  // The rule: row by row, left to right, eight bits to a byte; a pixel
  // outside the picture is set; fewer than eight bits left over are dropped.
  std::string bytes;
  unsigned byte = 0;
  int bits = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int64_t colour = before.pixel(x, y);
      const bool set = colour < 0 || core::isSetPixel(static_cast<core::ColorRef>(colour));
      byte = byte << 1 | (set ? 1 : 0);
      if (++bits == 8) {
        bytes += static_cast<char>(byte);
        byte = 0;
        bits = 0;
      }
    }
  }
  const std::string hex = core::surfaceToHex(surface, width, height);
  FUZZ_CHECK(hex == core::bytesToHex(bytes),
             std::to_string(width) + " x " + std::to_string(height) + " gave " + fuzz::shown(hex));

  // Read pixels are repainted pure black or white; the rest is untouched
  // (looked at in a border around the element: pictures can be large).
  const int lastY = std::min(surface.height(), height + 8);
  const int lastX = std::min(surface.width(), width + 8);
  for (int y = 0; y < lastY; ++y) {
    for (int x = 0; x < lastX; ++x) {
      const auto old = static_cast<core::ColorRef>(before.pixel(x, y));
      const int64_t now = surface.pixel(x, y);
      const int64_t want =
          x < width && y < height ? (core::isSetPixel(old) ? core::kBlack : core::kWhite) : old;
      FUZZ_CHECK(now == want, "pixel " + std::to_string(x) + ", " + std::to_string(y));
    }
  }
  return 0;
}
