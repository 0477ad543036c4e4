// A developer's look at the finder's measures: for bytes of a file, the
// bits of each row under the background model and under the picture model
// at one width, and the first pass's nominations; or the time of each stage
// over the whole file.
//
//   finder_probe FILE rows OFFSET BYTES WIDTH
//   finder_probe FILE guess OFFSET BYTES
//   finder_probe FILE stages
//   finder_probe FILE scan

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "finder/backgroundmodel.h"
#include "finder/firstpass.h"
#include "finder/picturemodel.h"
#include "finder/scan.h"
#include "finder/widthguess.h"
#include "testing/firmwareimage.h"

namespace {

std::vector<uint8_t> readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  // This mode has to be tested before the file is read, because here argv[1] is the mode word and
  // argv[2] the path to write the built image to. The list of its pictures goes to standard
  // output.
  if (argc == 3 && std::string(argv[1]) == "firmware") {
    const auto f = testing_support::buildFirmwareImage();
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(f.image.data()),
               static_cast<std::streamsize>(f.image.size()));
    for (const auto& p : f.pictures)
      std::printf("%llx\t%d\t%d\t%s\n", static_cast<unsigned long long>(p.offset), p.width, p.rows,
                  p.name.c_str());
    return 0;
  }
  if (argc < 3) return 2;
  const std::vector<uint8_t> image = readAll(argv[1]);
  const std::string what = argv[2];
  if (what == "rows" && argc == 6) {
    // Base 0 lets each number be given in decimal, in hex with 0x or in octal with a leading 0.
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    const size_t w = std::strtoull(argv[5], nullptr, 0);
    // The background is coded from the file's first byte, so bg is indexed by file offset; pic
    // holds just the n bytes asked for and is indexed from at.
    std::vector<float> bg(at + n), pic(n);
    finder::BackgroundCoder().code(std::span(image).first(at + n), bg.data());
    finder::PictureCoder coder;
    coder.code(image, at, at + n, w, pic.data());
    for (size_t r = 0; r * w < n; ++r) {
      double b = 0, p = 0;
      std::string bits;
      // The last row may be short: 20 bytes at width 6 give rows from 0, 6, 12 and 18, the last
      // with 2 bytes.
      for (size_t i = r * w; i < std::min(n, (r + 1) * w); ++i) {
        b += bg[at + i];
        p += pic[i];
        for (int k = 7; k >= 0; --k) bits += ((image[at + i] >> k) & 1) ? '#' : '.';
      }
      // The signed column is background less picture, so a plus means the picture model needs
      // fewer bits for that row.
      std::printf("%8zx %7.1f %7.1f %+7.1f %s\n", at + r * w, b, p, b - p, bits.c_str());
    }
    return 0;
  }
  if (what == "guess" && argc == 5) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    // The scorer is given these n bytes alone, so the bytes around them have no effect on the
    // widths printed.
    for (const core::WidthScore& s : core::scoreWidths(std::span(image).subspan(at, n)))
      std::printf("%d\t%.3f\t%.1f\n", s.width, s.score, s.saving);
    return 0;
  }
  if (what == "stages") {
    // The clock starts before the buffer is made, so its allocation counts towards the stage; the
    // same holds for the picture model below.
    auto t = std::chrono::steady_clock::now();
    std::vector<float> bg(image.size());
    finder::BackgroundCoder().code(image, bg.data());
    std::printf("background: %.1f ms\n", msSince(t));
    t = std::chrono::steady_clock::now();
    const auto stretches = finder::candidateStretches(image, 0, image.size(), 0, image.size());
    size_t bytes = 0;
    // A byte counts once for each stretch it lies in, so overlapping stretches would raise the
    // share printed below.
    for (const auto& s : stretches) bytes += s.end - s.begin;
    std::printf("first pass: %.1f ms, %zu stretches, %zu bytes (%.2f of the image)\n", msSince(t),
                stretches.size(), bytes,
                static_cast<double>(bytes) / static_cast<double>(image.size()));
    t = std::chrono::steady_clock::now();
    finder::PictureCoder coder;
    // Sized for the whole image so that a stretch of any length fits. Each stretch writes from the
    // start over the one before, as only the time matters here.
    std::vector<float> pic(image.size());
    for (const auto& s : stretches) {
      // One coder serves all stretches; the reset makes each start afresh instead of going on from
      // the last.
      coder.reset();
      coder.code(image, s.begin, s.end, static_cast<size_t>(s.width), pic.data());
    }
    std::printf("picture model: %.1f ms\n", msSince(t));
    return 0;
  }
  if (what == "scan") {
    auto t = std::chrono::steady_clock::now();
    const auto regions = core::findPictures(image, {});
    // The file was read before the clock started, so this is the time of the scan alone. The #
    // sets the line apart from the regions, whose first three columns match the firmware mode's
    // list.
    std::printf("# %.1f ms\n", msSince(t));
    for (const core::PictureRegion& r : *regions)
      std::printf("%llx\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(r.offset), r.width,
                  r.rows, r.score);
    return 0;
  }
  // An unknown mode or a wrong number of arguments for a known one ends here, with the same status
  // as too few arguments.
  return 2;
}
