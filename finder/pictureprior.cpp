// The picture model's priors: P(ink) of each of its 1,024 contexts, in
// 1/4096. Until they are learned from a corpus: ink as likely as its
// nearest neighbours (the pixel above and the one to the left) make it.
#include "finder/picturemodel.h"

namespace finder {

const PicturePriors& learnedPicturePriors() {
  static const PicturePriors priors = [] {
    PicturePriors p{};
    for (uint32_t c = 0; c < kPictureContexts; ++c) {
      const uint32_t above = (c >> 4) & 1u;
      const uint32_t left = c & 1u;
      p[c] = static_cast<uint16_t>(above + left == 2 ? 3600 : above + left == 1 ? 2048 : 400);
    }
    return p;
  }();
  return priors;
}

}  // namespace finder
