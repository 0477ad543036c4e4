// The picture model: a two-dimensional context model of 1-bit pictures, as
// the bi-level image coders use. The bytes are read as rows of `width`
// bytes, most significant bit leftmost, and each pixel is predicted from ten
// pixels coded before it: three of the row two above (x-1, x, x+1), five of
// the row above (x-2 .. x+2) and the two to its left. Each of the 1,024
// contexts holds a probability of ink that starts at the corpus's prior
// (pictureprior.cpp) and adapts as the pixels go by. The bits that this
// model needs to code a stretch of bytes, beside the background model's, are
// what the finder judges by.
//
// The pixels are taken as one stream (row after row), so that a pixel's
// neighbours to the left at the start of a row are the last of the row
// above: the cost does not depend on where the rows start, only on the
// width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "finder/config.h"

namespace finder {

inline constexpr int kPictureContexts = 1024;

// P(ink) of each context before any pixel is seen, in 1/4096.
using PicturePriors = std::array<uint16_t, kPictureContexts>;
const PicturePriors& learnedPicturePriors();
// The same for code, tables and text read as rows: the background's side
// of the same template (tableprior.cpp).
const PicturePriors& learnedTablePriors();

// The context of bit k (0 = most significant) of byte i of image at width
// w: bytes before the image read as 0. The layout is (row two above) << 7 |
// (row above) << 2 | (left), each group's leftmost pixel in its highest bit.
uint32_t pictureContext(std::span<const uint8_t> image, size_t i, int k, size_t w);

class PictureCoder {
 public:
  // adaptShift: each context moves 1 / 2^adaptShift of the way to each
  // pixel it sees.
  explicit PictureCoder(const PicturePriors& priors = learnedPicturePriors(),
                        int adaptShift = config::kPictureAdaptShift);

  // Back to the priors.
  void reset();
  // The bits to code each byte of [begin, end) of image as rows of width
  // bytes, into out[0 .. end - begin), the model adapting as it goes (call
  // reset() first for a fresh stretch). The bytes before begin are the
  // context of the first rows. REQUIRES: 1 <= width, end <= image.size().
  void code(std::span<const uint8_t> image, size_t begin, size_t end, size_t width, float* out);
  // code() of this coder and of other over the same bytes at once (the
  // contexts are the same; only the probabilities differ).
  void codeTwo(std::span<const uint8_t> image, size_t begin, size_t end, size_t width,
               PictureCoder& other, float* out, float* otherOut);
  // The same, adding up: the bits for the whole of [begin, end).
  double total(std::span<const uint8_t> image, size_t begin, size_t end, size_t width);

 private:
  const PicturePriors& priors_;
  int adaptShift_;
  std::array<int32_t, kPictureContexts> p_{};
};

}  // namespace finder
