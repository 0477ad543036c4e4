// What each byte of a stretch saves as a picture at one width: the bits of
// the background less the bits of the picture model. The background at a
// width mixes the lanes' bits (backgroundmodel.h, given), the row model of
// bytes below bytes (RowLagCoder) and the table model (the picture template
// with the priors of code, tables and text); the mixture's weights follow
// whichever has been coding best, as the lanes' do. Bytes inside fill save
// nothing. The scan and the width guess both judge by this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/backgroundmodel.h"
#include "finder/picturemodel.h"

namespace finder {

class Saver {
 public:
  Saver();
  // saving[i - begin] for each byte i of [begin, end) of image at width,
  // laneBits[i - begin] being its bits under the lanes. Every model starts
  // afresh at begin.
  // REQUIRES: laneBits.size() == saving.size() == end - begin.
  void savings(std::span<const uint8_t> image, size_t begin, size_t end, size_t width,
               std::span<const float> laneBits, std::span<float> saving);

 private:
  PictureCoder picture_;
  PictureCoder table_;
  RowLagCoder rows_;
  std::vector<float> tableBits_;
};

}  // namespace finder
