/*
 * Draws black or white shapes and text into a one-bit raster held as one byte vector. Lines,
 * circles, fills and text all end in set(), the one place that writes a pixel and clips it, so
 * shapes may run over the edges without checks of their own. rect() is made of four line() calls,
 * and text() looks up each character in a constant font and paints its ink squares through
 * fillRect(). bytes() hands out the raster as it is stored.
 */
#include "demo/canvas.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace demo {

namespace {

struct Glyph {
  char c;
  // text() reads kGlyphWidth characters of each row by index, so no row string may be shorter than
  // that.
  std::array<const char*, 7> rows;  // '#' is ink
};

// Our own 5x7 font: capitals, digits and a few signs.
constexpr Glyph kFont[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
};

const Glyph& glyphOf(char c) {
  for (const Glyph& g : kFont) {
    if (g.c == c) return g;
  }
  // A character the font lacks, such as 'a', is drawn as a question mark. The second call ends
  // because '?' has its own entry; without it the recursion would not stop.
  return glyphOf('?');
}

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

}  // namespace

// Negative sizes count as 0. The row length and the vector are computed from the clamped members,
// which relies on the class declaring width_, height_, bytesPerRow_ and bits_ in that order. A
// width of 101 gives 13 bytes per row.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bytesPerRow_((width_ + 7) / 8),
      bits_(static_cast<size_t>(bytesPerRow_) * static_cast<size_t>(height_), 0) {}

void Canvas::set(int x, int y, bool black) {
  // Must come before the index arithmetic, where a negative coordinate would turn into a huge
  // size_t. The test is against the pixel width, so the padding bits at the end of a row stay 0.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& byte = bits_[static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_) +
                        static_cast<size_t>(x / 8)];
  // Pixel x = 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
  byte = black ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Bresenham's line in integers for all directions: dy is kept negative, and err tells which axis
// is due for a step. From (0,0) to (3,1), err starts at 2 and the pixels are (0,0), (1,0), (2,1),
// (3,1).
void Canvas::line(int x0, int y0, int x1, int y1, bool black) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    set(x0, y0, black);
    // Tested after the pixel is set, so both end points are drawn and a line of one point still
    // sets it.
    if (x0 == x1 && y0 == y1) break;
    // Taken once before either step, so that both tests see the same error and one round can move
    // diagonally.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::rect(int x, int y, int w, int h, bool black) {
  // Without this a width of 0 would make line() run backwards from x to x - 1 and draw two
  // columns.
  if (w <= 0 || h <= 0) return;
  line(x, y, x + w - 1, y, black);
  line(x, y + h - 1, x + w - 1, y + h - 1, black);
  line(x, y, x, y + h - 1, black);
  line(x + w - 1, y, x + w - 1, y + h - 1, black);
}

void Canvas::fillRect(int x, int y, int w, int h, bool black) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) set(xx, yy, black);
  }
}

void Canvas::circle(int cx, int cy, int r, bool black) {
  // Midpoint circle: eight symmetric points per step.
  int x = r;
  int y = 0;
  int err = 1 - r;
  while (x >= y) {
    // Points coincide where y is 0 or equals x, which is harmless because set() gives the same
    // result twice. A radius of 0 sets the centre alone, a negative one nothing.
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) set(cx + p[0], cy + p[1], black);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

void Canvas::fillCircle(int cx, int cy, int r, bool black) {
  for (int y = -r; y <= r; ++y) {
    for (int x = -r; x <= r; ++x) {
      // For integers this is the same as a distance below r + 0.5. With r = 2 the bound is 6, so
      // (2,1) at 5 is inside and (2,2) at 8 is outside, which agrees with the outline of circle().
      if (x * x + y * y <= r * r + r) set(cx + x, cy + y, black);
    }
  }
}

int Canvas::text(int x, int y, std::string_view s, int scale) {
  int pen = x;
  for (char c : s) {
    const Glyph& g = glyphOf(c);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int col = 0; col < kGlyphWidth; ++col) {
        if (g.rows[static_cast<size_t>(row)][col] == '#') {
          // Only ink is painted, always black; what lies under the blank parts of a character
          // stays.
          fillRect(pen + col * scale, y + row * scale, scale, scale);
        }
      }
    }
    pen += (kGlyphWidth + 1) * scale;
  }
  // Counts the gap after the last character as well: "OK" at scale 2 returns 24, while textWidth()
  // gives 22.
  return pen - x;
}

int Canvas::textWidth(std::string_view s, int scale) {
  // The formula takes off one trailing gap, so an empty text would come out as -scale.
  if (s.empty()) return 0;
  return static_cast<int>(s.size()) * (kGlyphWidth + 1) * scale - scale;
}

std::string Canvas::bytes() const { return std::string(bits_.begin(), bits_.end()); }

}  // namespace demo
