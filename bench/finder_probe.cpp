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

#include "core/detectfile.h"
#include "core/flashfile.h"
#include "finder/backgroundmodel.h"
#include "finder/fillbound.h"
#include "finder/firstpass.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"
#include "finder/saving.h"
#include "finder/scan.h"
#include "finder/widthguess.h"
#include "search/knownranges.h"
#include "testing/firmwareimage.h"

namespace {

// The whole file as bytes. A file that cannot be opened gives an empty vector, as the stream
// iterator is then at its end from the start.
std::vector<uint8_t> readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// A picture of the image in the corpus's truth: listed every third one.
bool listedInTruth(size_t k) { return k % 3 == 2; }

// Writes three files that must agree: the raw image at `out`, the truth with every picture, and
// the detect file with only the listed ones, each with its bytes in hex.
void writeFirmware(const testing_support::FirmwareImage& f, const std::string& out) {
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.image.data()),
             static_cast<std::streamsize>(f.image.size()));
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole of `out` is the
  // name. "work/fw.bin" gives "fw.bin", and the split below is then "fw".
  const std::string name = out.substr(out.find_last_of('/') + 1);
  std::ofstream truth(out + ".truth.json");
  // Binary, so that the \r\n written below reaches the file unchanged even where text mode
  // rewrites line ends.
  std::ofstream detect(out + ".detect", std::ios::binary);
  const std::string split = name.substr(0, name.find('.'));
  truth << "{\"image\": \"" << name << "\", \"detect\": \"" << name << ".detect\", \"split\": \""
        << split << "\", \"size\": " << f.image.size() << ", \"pictures\": [";
  detect << "\"[" << split << "]\"\r\n";
  for (size_t k = 0; k < f.pictures.size(); ++k) {
    const auto& p = f.pictures[k];
    const bool inverted = p.name.rfind("inverted", 0) == 0;
    // Widths are in bytes, hence the times 8 for pixels. The kind is the name's first word: "logo
    // small" gives "logo".
    truth << (k ? ",\n" : "\n") << "{\"offset\": " << p.offset << ", \"width\": " << p.width
          << ", \"rows\": " << p.rows << ", \"pixelWidth\": " << p.width * 8
          << ", \"listed\": " << (listedInTruth(k) ? "true" : "false")
          << ", \"inverted\": " << (inverted ? "true" : "false") << ", \"kind\": \""
          << p.name.substr(0, p.name.find(' ')) << "\", \"placement\": \"synthetic\""
          << ", \"source\": \"" << p.name << "\", \"headerBytes\": 0}";
    // An unlisted picture ends here, in the truth but not in the detect file. k = 2, 5 and 8 go
    // on, and are labelled pictures 3, 6 and 9.
    if (!listedInTruth(k)) continue;
    char at[64];
    std::snprintf(at, sizeof at, "{picture %zu at 0x%llX}", k + 1,
                  static_cast<unsigned long long>(p.offset));
    std::string hex;
    for (size_t i = 0; i < static_cast<size_t>(p.width * p.rows); ++i) {
      char b[3];
      std::snprintf(b, sizeof b, "%02X", f.image[p.offset + i]);
      hex += b;
    }
    detect << "\"" << at << "\"\r\n\"" << hex << "\"\r\n\"" << p.width << "\"\r\n";
  }
  truth << "\n], \"segments\": []}\n";
}

}  // namespace

// Commands come in two shapes. Those tested first have their word in argv[1]; the others take the
// file first and the word in argv[2]. A command line that fits none of them ends with status 2.
int main(int argc, char** argv) {
  // The command line's two picture commands over the new scan, in their
  // JSON form, for the corpus's evaluator:
  //   finder_probe find-pictures --json IMAGE [--detect DETECT]
  //   finder_probe guess-width --json IMAGE --offset HEX --bytes N
  if (argc >= 4 && std::string(argv[1]) == "find-pictures") {
    // Arguments are taken by place: argv[2] is the --json flag, argv[3] the image and, with
    // --detect, argv[5] the detect file.
    const std::vector<uint8_t> image = readAll(argv[3]);
    std::vector<finder::ByteRange> exclude;
    if (argc == 6) {
      core::ElementTable table;
      core::NodeTree tree;
      if (!core::readDetectFile(argv[5], core::DetectVariant::SearchProgram, table, tree).ok())
        return 1;
      // What the detect file already lists is handed to the search as ranges to exclude. They are
      // half-open: 20 bytes at 100 become 100 to 120.
      for (const core::KnownRange& r :
           core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, image))
        exclude.push_back({r.offset, r.offset + r.length});
    }
    const auto regions = finder::findPictures(image, exclude);
    std::printf("{\"regions\":[");
    for (size_t i = 0; i < regions->size(); ++i) {
      const finder::Region& r = (*regions)[i];
      std::printf("%s\n{\"offset\":%llu,\"width\":%d,\"rows\":%d,\"score\":%.3f}", i ? "," : "",
                  static_cast<unsigned long long>(r.offset), r.width, r.rows, r.score);
    }
    std::printf("\n]}\n");
    return 0;
  }
  if (argc == 8 && std::string(argv[1]) == "guess-width") {
    const std::vector<uint8_t> image = readAll(argv[3]);
    const size_t at = std::strtoull(argv[5], nullptr, 16);
    // Cut at the file's end: 256 bytes asked for at 900 of a 1000-byte image become 100. The
    // offset is read as hex, with or without 0x; the count's base goes by its prefix.
    const size_t n = std::min<size_t>(std::strtoull(argv[7], nullptr, 0), image.size() - at);
    const auto widths = finder::guessWidth(std::span(image).subspan(at, n), 5);
    std::printf("{\"widths\":[");
    for (size_t i = 0; i < widths.size(); ++i)
      std::printf("%s\n{\"width\":%d,\"score\":%.3f}", i ? "," : "", widths[i].width,
                  widths[i].score);
    std::printf("\n]}\n");
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "firmware") {
    // The project's own firmware-like image (another seed: other
    // surroundings for the same pictures) as the picture corpus holds its
    // images: OUT, OUT.truth.json and OUT.detect, every third picture
    // listed, so that the corpus's evaluator measures it alike.
    const uint64_t seed =
        argc == 4 ? std::strtoull(argv[3], nullptr, 0) : testing_support::kFirmwareImageSeed;
    writeFirmware(testing_support::buildFirmwareImage(seed), argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "learn") {
    // Lines "FILE OFFSET WIDTH ROWS": each picture's pixels counted in their
    // contexts, the picture alone (rows above it read as blank).
    std::ifstream list(argv[2]);
    std::string file;
    size_t offset = 0, width = 0, rows = 0;
    std::vector<double> ones(finder::kPictureContexts, 0), all(finder::kPictureContexts, 0);
    std::string loaded;
    std::vector<uint8_t> image;
    size_t pictures = 0;
    while (list >> file >> offset >> width >> rows) {
      // The image is read again only when the name changes, so a list sorted by file reads each
      // one once.
      if (file != loaded) image = readAll(file.c_str()), loaded = file;
      const std::vector<uint8_t> picture(image.begin() + static_cast<long>(offset),
                                         image.begin() + static_cast<long>(offset + width * rows));
      for (size_t i = 0; i < picture.size(); ++i)
        for (int k = 0; k < 8; ++k) {
          const uint32_t c = finder::pictureContext(picture, i, k, width);
          all[c] += 1;
          ones[c] += (picture[i] >> (7 - k)) & 1;
        }
      ++pictures;
    }
    std::printf("// %zu pictures\n", pictures);
    for (size_t c = 0; c < all.size(); ++c) {
      // The added 0.4 and 0.8 give a context never seen one half, printed as 2048, and keep rarely
      // seen ones from the extremes: 10 set pixels of 10 give 10.4 / 10.8, printed as 3944.
      const double p = (ones[c] + 0.4) / (all[c] + 0.8);
      // Kept within 1 to 4095 of 4096, so that no pixel value counts as impossible or certain; a
      // value given probability 0 would cost endless bits if it did turn up.
      std::printf("%d,%s",
                  static_cast<int>(p * 4096 + 0.5) < 1
                      ? 1
                      : std::min(4095, static_cast<int>(p * 4096 + 0.5)),
                  c % 16 == 15 ? "\n" : " ");
    }
    return 0;
  }
  if (argc < 3) return 2;
  const std::vector<uint8_t> image = readAll(argv[1]);
  const std::string what = argv[2];
  if (what == "rows" && argc == 6) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    const size_t w = std::strtoull(argv[5], nullptr, 0);
    // The background is coded from the file's first byte up to the range's end, so bg is indexed
    // by file offset; pic holds the range alone, indexed from OFFSET. Hence bg[at + i] beside
    // pic[i] below.
    std::vector<float> bg(at + n), pic(n);
    finder::BackgroundCoder().code(std::span(image).first(at + n), bg.data());
    finder::PictureCoder coder;
    coder.code(image, at, at + n, w, pic.data());
    for (size_t r = 0; r * w < n; ++r) {
      double b = 0, p = 0;
      std::string bits;
      // The last row may be cut short: 40 bytes at width 15 print rows of 15, 15 and 10.
      for (size_t i = r * w; i < std::min(n, (r + 1) * w); ++i) {
        b += bg[at + i];
        p += pic[i];
        for (int k = 7; k >= 0; --k) bits += ((image[at + i] >> k) & 1) ? '#' : '.';
      }
      // File offset, bits under the background model, bits under the picture model, and their
      // difference, which is positive where the picture model is the cheaper one.
      std::printf("%8zx %7.1f %7.1f %+7.1f %s\n", at + r * w, b, p, b - p, bits.c_str());
    }
    return 0;
  }
  if (what == "guess" && argc == 5) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    for (const finder::WidthScore& s : finder::scoreWidths(std::span(image).subspan(at, n)))
      std::printf("%d\t%.3f\t%.1f\n", s.width, s.score, s.saving);
    return 0;
  }
  if (what == "stages") {
    // The clock starts before bg is made, so the time includes allocating it; the picture model's
    // time covers pic in the same way.
    auto t = std::chrono::steady_clock::now();
    std::vector<float> bg(image.size());
    finder::BackgroundCoder().code(image, bg.data());
    std::printf("background: %.1f ms\n", msSince(t));
    t = std::chrono::steady_clock::now();
    const auto stretches = finder::candidateStretches(image, 0, image.size(), 0, image.size());
    size_t bytes = 0;
    // Stretches that overlap add their shared bytes each time, so the printed share of the image
    // could pass 1.
    for (const auto& s : stretches) bytes += s.end - s.begin;
    std::printf("first pass: %.1f ms, %zu stretches, %zu bytes (%.2f of the image)\n", msSince(t),
                stretches.size(), bytes,
                static_cast<double>(bytes) / static_cast<double>(image.size()));
    t = std::chrono::steady_clock::now();
    finder::PictureCoder coder;
    std::vector<float> pic(image.size());
    for (const auto& s : stretches) {
      coder.reset();
      coder.code(image, s.begin, s.end, static_cast<size_t>(s.width), pic.data());
    }
    std::printf("picture model: %.1f ms\n", msSince(t));
    return 0;
  }
  if (what == "saving" && argc == 6) {
    // Each row's saving in the scan's own measure, from a stretch that
    // starts at OFFSET.
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    const size_t w = std::strtoull(argv[5], nullptr, 0);
    std::vector<float> bg(at + n), saving(n);
    finder::BackgroundCoder().code(std::span(image).first(at + n), bg.data());
    finder::Saver saver;
    // bg is cut to the range here, so that it and `saving` both start at OFFSET.
    saver.savings(image, at, at + n, w, std::span(bg).subspan(at, n), saving);
    // Adds up the rows as they are printed: savings of 5, -2 and 4 show totals of 5, 3 and 7, so a
    // picture stands out as a run of rising totals.
    double run = 0;
    for (size_t r = 0; r * w < n; ++r) {
      double s = 0;
      std::string bits;
      for (size_t i = r * w; i < std::min(n, (r + 1) * w); ++i) {
        s += saving[i];
        for (int k = 7; k >= 0; --k) bits += ((image[at + i] >> k) & 1) ? '#' : '.';
      }
      run += s;
      std::printf("%8zx %+7.1f %+8.1f %s\n", at + r * w, s, run, bits.c_str());
    }
    return 0;
  }
  if (what == "phase" && argc == 6) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    const size_t w = std::strtoull(argv[5], nullptr, 0);
    std::printf("%zu\n", finder::rowPhase(image, at, at + n, w));
    return 0;
  }
  if (what == "segments" && argc == 6) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    const size_t w = std::strtoull(argv[5], nullptr, 0);
    std::vector<float> bg(at + n), pic(n);
    finder::BackgroundCoder().code(std::span(image).first(at + n), bg.data());
    finder::PictureCoder coder;
    coder.code(image, at, at + n, w, pic.data());
    // From here pic holds bits saved, no longer bits spent: a byte of 6.0 bits as background and
    // 2.5 as picture becomes 3.5. The segments below are cut from these savings.
    for (size_t i = 0; i < n; ++i) pic[i] = bg[at + i] - pic[i];
    // Segments count from the start of pic, so `at` is added to reach file offsets. Where no rows
    // can be placed, zeros are printed after the arrow.
    for (const auto& seg : finder::savingSegments(pic, finder::config::kEndDropBits, 0)) {
      const auto placed = finder::placeRows(image, pic, at, at + seg.begin, at + seg.end, w);
      std::printf("%zx..%zx %.1f -> %zx %d rows %.1f\n", at + seg.begin, at + seg.end, seg.saving,
                  placed ? placed->offset : 0, placed ? placed->rows : 0,
                  placed ? placed->saving : 0.0);
    }
    return 0;
  }
  if (what == "differ" && argc == 4) {
    // Indexed by width from 1 to 65, hence 66 entries; entry 0 is not printed.
    std::vector<int> d(66);
    finder::differingBitsPlain(image.data() + std::strtoull(argv[3], nullptr, 0), d.data());
    for (size_t w = 1; w <= 65; ++w) std::printf("%zu:%d ", w, d[w]);
    std::printf("\n");
    return 0;
  }
  if (what == "tiles" && argc == 5) {
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    // Rounded down to a multiple of 64, so the tile that holds OFFSET comes first: offset 100 with
    // 50 bytes gives tiles 64 and 128.
    for (size_t t = at / 64 * 64; t < at + n; t += 64) {
      const auto nom = finder::nominateWidths(image, t);
      std::printf("%d %d\n", nom[0], nom[1]);
    }
    return 0;
  }
  if (what == "widths") {
    std::vector<size_t> count(65, 0);
    size_t tiles = 0;
    // Only tiles with more than 200 bytes from their start to the file's end are taken: 1000 bytes
    // give 13 tiles, the last at 768.
    for (size_t at = 0; at + 200 < image.size(); at += 64, ++tiles)
      for (int w : finder::nominateWidths(image, at)) count[static_cast<size_t>(w)]++;
    // A width is printed when its count passes a 200th of the tiles: of 1000 tiles, at least 6. A
    // tile can nominate two widths, so the shares need not add up to 1.
    for (size_t w = 1; w <= 64; ++w)
      if (count[w] * 200 > tiles)
        std::printf("%zu: %.3f\n", w, static_cast<double>(count[w]) / static_cast<double>(tiles));
    return 0;
  }
  if (what == "fill" && argc == 5) {
    // The stretches on fill that start in [OFFSET, OFFSET + BYTES) and
    // what each saves at the widths that save most.
    const size_t at = std::strtoull(argv[3], nullptr, 0);
    const size_t n = std::strtoull(argv[4], nullptr, 0);
    // The whole image is coded, since a stretch that starts in the range can run past its end.
    std::vector<float> bg(image.size());
    finder::BackgroundCoder().code(image, bg.data());
    for (const auto& st : finder::fillStretches(image, 0, image.size(), at, at + n, 16384)) {
      std::vector<finder::FillPicture> all;
      for (size_t w = 1; w <= 64; ++w)
        if (const auto p = finder::fillPictureAt(image, st, w, bg, 0)) all.push_back(*p);
      std::sort(all.begin(), all.end(),
                [](const auto& a, const auto& b) { return a.saving > b.saving; });
      std::printf("%zx..%zx fill %02x:", st.first, st.last, st.fill);
      for (size_t k = 0; k < std::min<size_t>(6, all.size()); ++k)
        std::printf(" w%d@%zx/%d %.1f", all[k].width, all[k].offset, all[k].rows, all[k].saving);
      // judgeFillStretch's own choice, printed after the list so that the two can be compared.
      const auto judged = finder::judgeFillStretch(image, st, bg, 0);
      std::printf(" -> %s\n", judged ? std::to_string(judged->width).c_str() : "none");
    }
    return 0;
  }
  if (what == "scan") {
    auto t = std::chrono::steady_clock::now();
    const auto regions = finder::findPictures(image, {});
    std::printf("# %.1f ms\n", msSince(t));
    for (const finder::Region& r : *regions)
      std::printf("%llx\t%d\t%d\t%.3f\n", static_cast<unsigned long long>(r.offset), r.width,
                  r.rows, r.score);
    return 0;
  }
  return 2;
}
