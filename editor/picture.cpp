/*
 * Holds a one-bit picture as packed rows, a set bit being black and the top bit of a byte its
 * leftmost pixel, and does the drawing on it. Bytes enter through fromBytes and leave through
 * toBytes; what does not fill a row travels along untouched in a tail. Lines, strokes, copies and
 * mirrors go through pixel and setPixel, which clip, while fill and invert clip the rectangle
 * first and then work on the bytes directly. The flood fill converts the rows to 64-bit words,
 * clears the runs it reaches there, and writes the difference back. Drawing keeps off the bits
 * right of the width, so they survive a round trip.
 */
#include "editor/picture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace editor {

// Both corners belong to the rectangle and may come in either order, hence the + 1: (5, 2) and (3,
// 2) give x 3, y 2, width 3, height 1.
PixelRect PixelRect::spanning(int x0, int y0, int x1, int y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1};
}

Picture::Picture(int bytesPerRow, int height)
    : width_(bytesPerRow * 8),
      height_(height),
      bytesPerRow_(bytesPerRow),
      bits_(size_t(bytesPerRow) * size_t(height), 0) {}

// A negative width means the full row; otherwise it must lie in 1 to bytesPerRow * 8. Seven bytes
// at 2 a row make three rows and a one-byte tail, and fewer bytes than one row make a picture of
// height 0 with everything in the tail.
std::optional<Picture> Picture::fromBytes(std::string_view bytes, int bytesPerRow, int width) {
  if (bytesPerRow <= 0) return std::nullopt;
  if (width < 0) width = bytesPerRow * 8;
  if (width < 1 || width > bytesPerRow * 8) return std::nullopt;
  const size_t rows = bytes.size() / size_t(bytesPerRow);
  Picture picture(bytesPerRow, int(rows));
  picture.width_ = width;
  const size_t whole = rows * size_t(bytesPerRow);
  std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(whole), picture.bits_.begin());
  picture.tail_ = std::string(bytes.substr(whole));
  return picture;
}

// The tail goes back behind the rows, so the result has the length that fromBytes was given.
std::string Picture::toBytes() const {
  std::string bytes(bits_.begin(), bits_.end());
  bytes += tail_;
  return bytes;
}

// Outside the picture the answer is white, which copy and shift rely on at the edges. For x = 10
// the bit is in byte 1, shifted down by 5.
bool Picture::pixel(int x, int y) const {
  if (!contains(x, y)) return false;
  return (bits_[size_t(y) * size_t(bytesPerRow_) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
}

void Picture::setPixel(int x, int y, bool black) {
  if (!contains(x, y)) return;
  const uint8_t mask = uint8_t(0x80u >> (x & 7));
  uint8_t& byte = byteAt(x, y);
  byte = black ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

// REQUIRES: y is a row of the picture and 0 <= x0 <= x1 < width; nothing is clipped here, fill
// does that. Both ends are included: for 3..12 the head mask is 0x1F on byte 0 and the tail mask
// 0xF8 on byte 1.
void Picture::fillSpan(int y, int x0, int x1, bool black) {
  uint8_t* row = bits_.data() + size_t(y) * size_t(bytesPerRow_);
  const int first = x0 >> 3, last = x1 >> 3;
  const uint8_t headMask = uint8_t(0xFFu >> (x0 & 7));
  const uint8_t tailMask = uint8_t(0xFFu << (7 - (x1 & 7)));
  auto apply = [&](uint8_t& byte, uint8_t mask) {
    byte = black ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
  };
  // Within one byte both masks must hold at once; applied one after the other they would colour
  // pixels outside the span.
  if (first == last) {
    apply(row[first], uint8_t(headMask & tailMask));
    return;
  }
  apply(row[first], headMask);
  std::fill(row + first + 1, row + last, black ? uint8_t(0xFF) : uint8_t(0));
  apply(row[last], tailMask);
}

// Bresenham's line with both ends included; points off the picture are walked but not drawn. From
// (0, 0) to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
void Picture::drawLine(int x0, int y0, int x1, int y1, bool black) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setPixel(x0, y0, black);
    if (x0 == x1 && y0 == y1) return;
    // Taken once before both tests, since the first one changes error; when both pass, the step is
    // diagonal.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// A single point still leaves a dot. Neighbouring segments share a point, which is harmless
// because setting a pixel twice changes nothing.
void Picture::drawStroke(const std::vector<PixelPoint>& points, bool black) {
  if (points.empty()) return;
  setPixel(points.front().x, points.front().y, black);
  for (size_t i = 1; i < points.size(); ++i)
    drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, black);
}

void Picture::drawRect(const PixelRect& rect, bool black, bool filled) {
  if (rect.empty()) return;
  if (filled) {
    fill(rect, black);
    return;
  }
  // The last column and row inside the rectangle; without the - 1 the outline would be one pixel
  // too large.
  const int right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1;
  drawLine(rect.x, rect.y, right, rect.y, black);
  drawLine(rect.x, bottom, right, bottom, black);
  drawLine(rect.x, rect.y, rect.x, bottom, black);
  drawLine(right, rect.y, right, bottom, black);
}

namespace {

constexpr uint64_t kLeftmost = uint64_t(1) << 63;
uint64_t bitOf(int x) { return kLeftmost >> (x & 63); }

// The bits of word w of a row that lie in columns left..right.
uint64_t spanMask(int w, int left, int right) {
  uint64_t mask = ~uint64_t(0);
  if (w == left >> 6) mask &= ~uint64_t(0) >> (left & 63);
  // Shifted in two parts because a single shift by 64, needed when right is the last column of a
  // word, is undefined. For 3..5 the two masks together leave only bits 3, 4 and 5 from the left.
  if (w == right >> 6) mask &= ~(~uint64_t(0) >> (right & 63) >> 1);
  return mask;
}

// The pixels of one colour of a picture as 64-bit words, each holding 64
// pixels of a row with the leftmost in the most significant bit (nothing
// right of the width).
class PixelWords {
 public:
  // The pixels of the picture that are not `black`.
  PixelWords(const Picture& picture, bool black)
      : width_(picture.width()),
        height_(picture.height()),
        words_((width_ + 63) / 64),
        bits_(size_t(words_) * size_t(height_)) {
    // The top width % 64 bits, e.g. the top six for a width of 70. A full last word needs its own
    // case, as the remainder 0 would give an empty mask.
    const uint64_t lastMask = width_ % 64 == 0 ? ~uint64_t(0) : ~(~uint64_t(0) >> (width_ % 64));
    const int bytesPerRow = picture.bytesPerRow();
    for (int row = 0; row < height_; ++row) {
      const uint8_t* bytes = picture.row(row);
      uint64_t* out = line(row);
      for (int w = 0; w < words_; ++w) {
        uint64_t word = 0;
        for (int k = 0; k < 8; ++k) {
          const int b = w * 8 + k;
          // The first byte ends up in the top eight bits, whatever the machine's byte order. Bytes
          // past the row's end count as 0; inverted they would look like open pixels, which
          // lastMask prevents.
          word = (word << 8) | (b < bytesPerRow ? bytes[b] : 0u);
        }
        out[w] = black ? ~word : word;  // a black fill replaces white pixels
      }
      out[words_ - 1] &= lastMask;
    }
  }

  int words() const { return words_; }
  int height() const { return height_; }
  uint64_t word(int row, int w) const { return line(row)[w]; }
  bool has(int x, int y) const { return (line(y)[x >> 6] & bitOf(x)) != 0; }

  // The first and last column of the run of pixels through (x, y).
  // REQUIRES: has(x, y)
  std::pair<int, int> runThrough(int x, int y) const {
    const uint64_t* pixels = line(y);
    // The nearest missing pixel on each side.
    int w = x >> 6;
    const uint64_t at = bitOf(x);
    uint64_t missing = ~pixels[w] & ~(at | (at - 1));  // left of x
    while (missing == 0 && w > 0) missing = ~pixels[--w];
    // The nearest missing pixel on the left is the lowest bit set, and the run starts one column
    // after it: a gap at column 2 is bit 61, so left is 64 - 61 = 3.
    const int left = missing == 0 ? 0 : w * 64 + 64 - std::countr_zero(missing);
    w = x >> 6;
    missing = ~pixels[w] & (at - 1);  // right of x
    while (missing == 0 && w + 1 < words_) missing = ~pixels[++w];
    // Here the nearest gap is the highest bit set. Bits past the width are clear in the words and
    // so count as missing: at width 70 a run to the edge gives 64 + 6 - 1 = 69. No gap at all is
    // found only when the width ends on a word boundary.
    const int right = missing == 0 ? width_ - 1 : w * 64 + std::countl_zero(missing) - 1;
    return {left, right};
  }

  void clear(int row, int left, int right) {
    uint64_t* pixels = line(row);
    for (int w = left >> 6; w <= right >> 6; ++w) pixels[w] &= ~spanMask(w, left, right);
  }

  // A seed at the first pixel of every run of row that meets left..right.
  void seedRuns(int row, int left, int right, std::vector<PixelPoint>& seeds) const {
    // fillRuns asks for the rows above and below without checking that they exist.
    if (row < 0 || row >= height()) return;
    const uint64_t* pixels = line(row);
    // Whether the pixel left of the word's first one is set (and in range).
    uint64_t carry = 0;
    for (int w = left >> 6; w <= right >> 6; ++w) {
      const uint64_t word = pixels[w] & spanMask(w, left, right);
      // Keeps the pixels whose left neighbour is not set: 1101 becomes 1001, one start for each
      // run. A run that begins before left gets its seed at left, because the span mask cuts it
      // there.
      const uint64_t starts = word & ~((word >> 1) | carry);
      // The word's last pixel moves to the top position, so a run that continues into the next
      // word is not seeded again.
      carry = (word & 1) << 63;
      for (uint64_t s = starts; s != 0; s &= s - 1)
        seeds.push_back({w * 64 + 63 - std::countr_zero(s), row});
    }
  }

 private:
  const uint64_t* line(int row) const { return bits_.data() + size_t(row) * size_t(words_); }
  uint64_t* line(int row) { return bits_.data() + size_t(row) * size_t(words_); }

  int width_;
  int height_;
  int words_;
  std::vector<uint64_t> bits_;
};

// A scanline fill of open from start: every run it reaches is cleared, and
// the runs that touch it above and below are filled next. Returns how many
// pixels it cleared.
int fillRuns(PixelWords& open, PixelPoint start) {
  std::vector<PixelPoint> seeds;
  seeds.reserve(size_t(open.height()) * 4);
  seeds.push_back(start);
  int changed = 0;
  while (!seeds.empty()) {
    const PixelPoint seed = seeds.back();
    seeds.pop_back();
    // A run can be seeded from several neighbouring runs; once it is cleared, its other seeds are
    // stale. Each seed that passes clears at least one pixel, so the loop ends.
    if (!open.has(seed.x, seed.y)) continue;
    const auto [left, right] = open.runThrough(seed.x, seed.y);
    open.clear(seed.y, left, right);
    changed += right - left + 1;
    // The same columns are used for both neighbouring rows, so the fill does not leak through
    // diagonal gaps.
    open.seedRuns(seed.y - 1, left, right, seeds);
    open.seedRuns(seed.y + 1, left, right, seeds);
  }
  return changed;
}

}  // namespace

// Returns the number of pixels changed, 0 for a start outside the picture or already of the wanted
// colour.
int Picture::floodFill(int x, int y, bool black) {
  if (!contains(x, y) || pixel(x, y) == black) return 0;
  // open: the pixels of the colour being replaced that the fill has not
  // reached yet.
  PixelWords open(*this, black);
  const PixelWords before = open;
  const int changed = fillRuns(open, {x, y});
  // The pixels the fill reached are the ones no longer open.
  for (int row = 0; row < height_; ++row) {
    uint8_t* bytes = bits_.data() + size_t(row) * size_t(bytesPerRow_);
    for (int w = 0; w < open.words(); ++w) {
      const uint64_t reached = before.word(row, w) & ~open.word(row, w);
      if (reached == 0) continue;
      for (int k = 0; k < 8 && w * 8 + k < bytesPerRow_; ++k) {
        // Byte k of the word, counted from the left: k = 0 shifts by 56, k = 7 by 0.
        const uint8_t part = uint8_t(reached >> (56 - 8 * k));
        uint8_t& byte = bytes[w * 8 + k];
        byte = black ? uint8_t(byte | part) : uint8_t(byte & ~part);
      }
    }
  }
  return changed;
}

// The part keeps the exact width in rounded-up rows, 10 pixels taking 2 bytes, and has no tail.
// Where rect reaches outside the picture the part is white.
Picture Picture::copy(const PixelRect& rect) const {
  Picture part(rect.empty() ? 0 : (rect.width + 7) / 8, rect.empty() ? 0 : rect.height);
  if (rect.empty()) return part;
  part.width_ = rect.width;
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x)
      if (pixel(rect.x + x, rect.y + y)) part.setPixel(x, y, true);
  return part;
}

// White pixels overwrite as well as black ones; what falls outside is dropped.
void Picture::paste(const Picture& picture, int x, int y) {
  for (int py = 0; py < picture.height_; ++py)
    for (int px = 0; px < picture.width_; ++px) setPixel(x + px, y + py, picture.pixel(px, py));
}

void Picture::fill(const PixelRect& rect, bool black) {
  const int left = std::max(0, rect.x), top = std::max(0, rect.y);
  const int right = std::min(width_, rect.x + rect.width) - 1;
  const int bottom = std::min(height_, rect.y + rect.height) - 1;
  // fillSpan cannot take an empty span; an empty range of rows just skips the loop.
  if (right < left) return;
  for (int row = top; row <= bottom; ++row) fillSpan(row, left, right, black);
}

void Picture::invert(const PixelRect& rect) {
  const int left = std::max(0, rect.x), top = std::max(0, rect.y);
  const int right = std::min(width_, rect.x + rect.width);
  const int bottom = std::min(height_, rect.y + rect.height);
  for (int row = top; row < bottom; ++row)
    for (int col = left; col < right; ++col) byteAt(col, row) ^= uint8_t(0x80u >> (col & 7));
}

// Pixels pushed over the edge are lost, and the place they left turns white unless they land on it
// again.
void Picture::move(const PixelRect& rect, int dx, int dy) {
  const int left = std::max(0, rect.x), top = std::max(0, rect.y);
  // Clipped before lifting, or the white read from outside would be pasted into the picture: x =
  // -2, width 4, dx = 3 would also whiten columns 1 and 2.
  const PixelRect inside{left, top, std::min(width_, rect.x + rect.width) - left,
                         std::min(height_, rect.y + rect.height) - top};
  if (inside.empty()) return;
  // Lifted before the old place is cleared, since the two places may overlap.
  const Picture lifted = copy(inside);
  fill(inside, false);
  paste(lifted, inside.x + dx, inside.y + dy);
}

void Picture::invert() { invert(bounds()); }

// Swaps single pixels, as the width need not end on a byte boundary; the middle column of an odd
// width stays.
void Picture::mirrorHorizontally() {
  for (int row = 0; row < height_; ++row)
    for (int left = 0, right = width_ - 1; left < right; ++left, --right) {
      const bool a = pixel(left, row), b = pixel(right, row);
      setPixel(left, row, b);
      setPixel(right, row, a);
    }
}

void Picture::mirrorVertically() {
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
    // Whole bytes would carry the bits right of the width along.
    for (int col = 0; col < width_; ++col) {
      const bool a = pixel(col, top), b = pixel(col, bottom);
      setPixel(col, top, b);
      setPixel(col, bottom, a);
    }
  }
}

// Moves by at most one pixel each way, so a dx of 5 acts as 1. Reading from a copy keeps moved
// pixels from being moved again, and the edge that opens up fills with white: a row FF00 shifted
// right becomes 7F80.
void Picture::shift(int dx, int dy) {
  dx = std::clamp(dx, -1, 1);
  dy = std::clamp(dy, -1, 1);
  const Picture before = *this;
  for (int row = 0; row < height_; ++row)
    for (int col = 0; col < width_; ++col) setPixel(col, row, before.pixel(col - dx, row - dy));
}

// Compares the stored bytes, including the tail and the bits right of the width, so two pictures
// that look the same can differ.
bool Picture::operator==(const Picture& other) const {
  return width_ == other.width_ && height_ == other.height_ && bytesPerRow_ == other.bytesPerRow_ &&
         bits_ == other.bits_ && tail_ == other.tail_;
}

}  // namespace editor
