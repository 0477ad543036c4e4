#include "finder/picturemodel.h"

#include <algorithm>

#include "finder/bitcost.h"
#include "finder/config.h"

namespace finder {
namespace {

uint32_t byteAt(std::span<const uint8_t> image, size_t i, size_t back) {
  return i >= back ? image[i - back] : 0u;
}

// The three windows a byte's pixels take their contexts from: the row two
// above and the row above (the byte straight above with one on either side),
// and this byte after the one before it.
struct Windows {
  uint32_t up2;
  uint32_t up;
  uint32_t cur;
};

[[gnu::always_inline]] inline Windows windowsAt(std::span<const uint8_t> image, size_t i,
                                                size_t w) {
  if (i > 2 * w) {  // all bytes within the image: read them directly
    const uint8_t* p = image.data() + i;
    const size_t w2 = 2 * w;
    return {static_cast<uint32_t>(p[-static_cast<ptrdiff_t>(w2 + 1)]) << 16 |
                static_cast<uint32_t>(p[-static_cast<ptrdiff_t>(w2)]) << 8 |
                p[-static_cast<ptrdiff_t>(w2 - 1)],
            static_cast<uint32_t>(p[-static_cast<ptrdiff_t>(w + 1)]) << 16 |
                static_cast<uint32_t>(p[-static_cast<ptrdiff_t>(w)]) << 8 |
                p[-static_cast<ptrdiff_t>(w - 1)],
            static_cast<uint32_t>(p[-1]) << 8 | p[0]};
  }
  const uint32_t up2 = byteAt(image, i, 2 * w + 1) << 16 | byteAt(image, i, 2 * w) << 8 |
                       byteAt(image, i, 2 * w - 1);
  const uint32_t up =
      byteAt(image, i, w + 1) << 16 | byteAt(image, i, w) << 8 | byteAt(image, i, w - 1);
  const uint32_t cur = byteAt(image, i, 1) << 8 | image[i];
  return {up2, up, cur};
}

[[gnu::always_inline]] inline uint32_t contextOf(const Windows& win, int k) {
  const auto s = static_cast<uint32_t>(k);
  return ((win.up2 >> (14 - s)) & 7u) << 7 | ((win.up >> (13 - s)) & 31u) << 2 |
         ((win.cur >> (8 - s)) & 3u);
}

// Codes one bit in the adaptive context p: its cost, p moved towards it.
[[gnu::always_inline]] inline float codeBit(int32_t& p, uint32_t bit, const float* cost,
                                            int shift) {
  const float c = bit != 0 ? cost[p] : cost[kProbabilityOne - p];
  p += ((bit != 0 ? kProbabilityOne : 0) - p) >> shift;
  return c;
}

// A blank byte in the blank context (below two blank rows, after a blank
// byte): its eight pixels all take context 0, so that what they cost and
// where they leave that context depend on its probability alone. Blank
// bytes are most of a picture and much of the data around pictures, and
// the eight updates of one context are a chain the processor cannot
// overlap: the tables take them in one step, with the same sums.
struct BlankByte {
  std::array<float, kProbabilityOne + 1> bits;
  std::array<int32_t, kProbabilityOne + 1> next;
};

BlankByte blankByte(int shift) {
  BlankByte t{};
  const float* cost = costTable().data();
  for (int32_t p0 = 0; p0 <= kProbabilityOne; ++p0) {
    int32_t p = p0;
    float bits = 0;
    for (int k = 0; k < 8; ++k) bits += codeBit(p, 0, cost, shift);
    t.bits[static_cast<size_t>(p0)] = bits;
    t.next[static_cast<size_t>(p0)] = p;
  }
  return t;
}

// The tables for the adaptations the scan's models use; none for others.
const BlankByte* blankByteFor(int shift) {
  static const BlankByte picture = blankByte(config::kPictureAdaptShift);
  static const BlankByte table = blankByte(config::kTableAdaptShift);
  if (shift == config::kPictureAdaptShift) return &picture;
  if (shift == config::kTableAdaptShift) return &table;
  return nullptr;
}

inline bool blankInBlank(const Windows& win) { return (win.up2 | win.up | win.cur) == 0; }

}  // namespace

uint32_t pictureContext(std::span<const uint8_t> image, size_t i, int k, size_t w) {
  return contextOf(windowsAt(image, i, w), k);
}

PictureCoder::PictureCoder(const PicturePriors& priors, int adaptShift)
    : priors_(priors), adaptShift_(adaptShift) {
  reset();
}

void PictureCoder::reset() {
  for (size_t c = 0; c < p_.size(); ++c) p_[c] = priors_[c];
}

void PictureCoder::code(std::span<const uint8_t> image, size_t begin, size_t end, size_t width,
                        float* out) {
  const float* cost = costTable().data();
  const BlankByte* blank = blankByteFor(adaptShift_);
  for (size_t i = begin; i < end; ++i) {
    const Windows win = windowsAt(image, i, width);
    if (blank != nullptr && blankInBlank(win)) {
      out[i - begin] = blank->bits[static_cast<size_t>(p_[0])];
      p_[0] = blank->next[static_cast<size_t>(p_[0])];
      continue;
    }
    float bits = 0;
    for (int k = 0; k < 8; ++k) {
      bits += codeBit(p_[contextOf(win, k)], (win.cur >> (7 - k)) & 1u, cost, adaptShift_);
    }
    out[i - begin] = bits;
  }
}

void PictureCoder::codeTwo(std::span<const uint8_t> image, size_t begin, size_t end, size_t width,
                           PictureCoder& other, float* out, float* otherOut) {
  const float* cost = costTable().data();
  const BlankByte* blank = blankByteFor(adaptShift_);
  const BlankByte* otherBlank = blankByteFor(other.adaptShift_);
  for (size_t i = begin; i < end; ++i) {
    const Windows win = windowsAt(image, i, width);
    if (blank != nullptr && otherBlank != nullptr && blankInBlank(win)) {
      out[i - begin] = blank->bits[static_cast<size_t>(p_[0])];
      p_[0] = blank->next[static_cast<size_t>(p_[0])];
      otherOut[i - begin] = otherBlank->bits[static_cast<size_t>(other.p_[0])];
      other.p_[0] = otherBlank->next[static_cast<size_t>(other.p_[0])];
      continue;
    }
    float bits = 0;
    float otherBits = 0;
    for (int k = 0; k < 8; ++k) {
      const uint32_t c = contextOf(win, k);
      const uint32_t bit = (win.cur >> (7 - k)) & 1u;
      bits += codeBit(p_[c], bit, cost, adaptShift_);
      otherBits += codeBit(other.p_[c], bit, cost, other.adaptShift_);
    }
    out[i - begin] = bits;
    otherOut[i - begin] = otherBits;
  }
}

double PictureCoder::total(std::span<const uint8_t> image, size_t begin, size_t end, size_t width) {
  double sum = 0;
  float bits[256];
  for (size_t at = begin; at < end; at += 256) {
    const size_t to = std::min(end, at + 256);
    code(image, at, to, width, bits);
    for (size_t i = 0; i < to - at; ++i) sum += bits[i];
  }
  return sum;
}

}  // namespace finder
