// A varied set of 1-bit pictures drawn by code, laid out as the phone stores
// them (rows of whole bytes, top row first, the most significant bit the
// leftmost pixel, a 1 bit black), for the tests and benchmarks of the width
// guess: text banners in a small built-in font, icons 16 to 40 pixels wide,
// logos, shaded shapes dithered (ordered and error diffusion), inverted
// pictures and pictures one byte wide, each in several widths. Also the
// kinds of bytes that are not pictures (ARM and Thumb code, pointer tables,
// ASCII and UTF-16 text, fill, noise), made from a seed so that every run
// sees the same bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A 1-bit drawing of width x height pixels, each row rounded up to bytes.
class ZooCanvas {
 public:
  ZooCanvas(int width, int height)
      : width_(width),
        height_(height),
        bytesPerRow_((width + 7) / 8),
        bits_(static_cast<size_t>(bytesPerRow_) * static_cast<size_t>(height), 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  const std::vector<uint8_t>& bytes() const { return bits_; }

  void set(int x, int y, bool black = true) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& byte = bits_[static_cast<size_t>(y * bytesPerRow_ + x / 8)];
    const auto mask = static_cast<uint8_t>(0x80u >> (x % 8));
    byte = black ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
  bool get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return (bits_[static_cast<size_t>(y * bytesPerRow_ + x / 8)] & (0x80u >> (x % 8))) != 0;
  }
  void line(int x0, int y0, int x1, int y1, bool black = true) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      set(x0, y0, black);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void rect(int x, int y, int w, int h, bool black = true) {
    line(x, y, x + w - 1, y, black);
    line(x, y + h - 1, x + w - 1, y + h - 1, black);
    line(x, y, x, y + h - 1, black);
    line(x + w - 1, y, x + w - 1, y + h - 1, black);
  }
  void fillRect(int x, int y, int w, int h, bool black = true) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) set(xx, yy, black);
  }
  void circle(int cx, int cy, int r, bool black = true) {
    for (int a = 0; a < 360; a += 2) {
      const double t = a * 3.14159265358979 / 180.0;
      set(cx + static_cast<int>(std::lround(r * std::cos(t))),
          cy + static_cast<int>(std::lround(r * std::sin(t))), black);
    }
  }
  void fillCircle(int cx, int cy, int r, bool black = true) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r + r) set(cx + x, cy + y, black);
  }
  // Text in a 3x5 font, one blank column between characters, every font
  // pixel a scale x scale block. Returns the width drawn.
  int text(int x, int y, std::string_view s, int scale = 1) {
    int pen = x;
    for (char c : s) {
      const std::array<uint8_t, 5>& g = glyph(c);
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g[static_cast<size_t>(row)] & (4 >> col))
            fillRect(pen + col * scale, y + row * scale, scale, scale);
      pen += 4 * scale;
    }
    return pen - x;
  }
  static int textWidth(std::string_view s, int scale = 1) {
    return s.empty() ? 0 : static_cast<int>(s.size()) * 4 * scale - scale;
  }
  void invert() {
    for (uint8_t& b : bits_) b = static_cast<uint8_t>(~b);
  }

 private:
  static const std::array<uint8_t, 5>& glyph(char c) {
    // Rows of three pixels, the leftmost the value 4.
    static const std::array<uint8_t, 5> kDigits[10] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    static const std::array<uint8_t, 5> kLetters[26] = {
        {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7},
        {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2},
        {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},
        {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},
        {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2},
        {7, 1, 2, 4, 7}};
    static const std::array<uint8_t, 5> kBlank = {0, 0, 0, 0, 0};
    static const std::array<uint8_t, 5> kColon = {0, 2, 0, 2, 0};
    static const std::array<uint8_t, 5> kDash = {0, 0, 7, 0, 0};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c == ':') return kColon;
    if (c == '-') return kDash;
    return kBlank;
  }

  int width_, height_, bytesPerRow_;
  std::vector<uint8_t> bits_;
};

struct ZooPicture {
  std::string name;
  int bytesPerRow = 0;
  std::vector<uint8_t> bytes;
};

// A small reproducible generator (xorshift), so that the data never depends
// on the standard library's distributions.
class ZooRandom {
 public:
  explicit ZooRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // 0 .. n-1
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_;
};

namespace zoo_detail {

inline ZooPicture make(std::string name, const ZooCanvas& c) {
  return {std::move(name), c.bytesPerRow(), c.bytes()};
}

inline ZooCanvas banner(std::string_view text, int scale, bool frame) {
  const int margin = frame ? 3 : 1;
  const int w = ZooCanvas::textWidth(text, scale) + 2 * margin;
  ZooCanvas c(w, 5 * scale + 2 * margin);
  c.text(margin, margin, text, scale);
  if (frame) c.rect(0, 0, w, c.height());
  return c;
}

// Lit from the upper left: a brightness from 0 (black) to 1 for each point of
// a sphere of radius r centred in a size x size square, -1 outside it.
inline double sphereShade(int x, int y, int size, double r) {
  const double cx = size / 2.0, cy = size / 2.0;
  const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
  const double d2 = dx * dx + dy * dy;
  if (d2 > 1.0) return -1.0;
  const double dz = std::sqrt(1.0 - d2);
  const double light = (-0.5 * dx - 0.5 * dy + 0.7 * dz) / std::sqrt(0.25 + 0.25 + 0.49);
  return std::clamp(0.15 + 0.85 * light, 0.0, 1.0);
}

inline ZooCanvas orderedSphere(int size) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  ZooCanvas c(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double s = sphereShade(x, y, size, size / 2.0 - 1);
      if (s < 0) continue;
      // Ink where the picture is dark.
      if ((1.0 - s) * 16.0 > kBayer[y % 4][x % 4] + 0.5) c.set(x, y);
    }
  return c;
}

inline ZooCanvas diffusedSphere(int size, bool withShadow) {
  ZooCanvas c(size, size);
  std::vector<double> level(static_cast<size_t>(size * size), 0.0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double s = sphereShade(x, y, size, size / 2.0 - 2);
      if (s < 0) s = withShadow && y > size * 3 / 4 && x > size / 3 ? 0.7 : 1.0;
      level[static_cast<size_t>(y * size + x)] = 1.0 - s;  // darkness
    }
  auto at = [&](int x, int y) -> double* {
    if (x < 0 || x >= size || y >= size) return nullptr;
    return &level[static_cast<size_t>(y * size + x)];
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double old = *at(x, y);
      const double ink = old >= 0.5 ? 1.0 : 0.0;
      if (ink > 0) c.set(x, y);
      const double err = old - ink;
      if (double* p = at(x + 1, y)) *p += err * 7 / 16;
      if (double* p = at(x - 1, y + 1)) *p += err * 3 / 16;
      if (double* p = at(x, y + 1)) *p += err * 5 / 16;
      if (double* p = at(x + 1, y + 1)) *p += err * 1 / 16;
    }
  return c;
}

// A dithered horizontal gradient inside a frame, as progress bars and
// wallpapers are.
inline ZooCanvas orderedGradient(int w, int h) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  ZooCanvas c(w, h);
  c.rect(0, 0, w, h);
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x)
      if (16.0 * x / w > kBayer[y % 4][x % 4] + 0.5) c.set(x, y);
  return c;
}

inline ZooCanvas bell(int size) {
  ZooCanvas c(size, size);
  const int cx = size / 2;
  for (int y = 2; y < size - 5; ++y) {
    const int half = 2 + (y - 2) * (size / 2 - 4) / (size - 7) + (y > size / 3 ? 1 : 0);
    c.line(cx - half, y, cx + half, y);
  }
  c.line(2, size - 5, size - 3, size - 5);
  c.fillCircle(cx, size - 3, 2);
  return c;
}

inline ZooCanvas house(int size) {
  ZooCanvas c(size, size);
  const int mid = size / 2;
  c.line(1, mid, mid, 1);
  c.line(mid, 1, size - 2, mid);
  c.rect(3, mid, size - 6, size - mid - 1);
  c.fillRect(mid - size / 8, size - 1 - size / 3, size / 4, size / 3);
  c.rect(5, mid + 2, size / 6, size / 6);
  return c;
}

inline ZooCanvas envelope(int w, int h) {
  ZooCanvas c(w, h);
  c.rect(0, 0, w, h);
  c.line(0, 0, w / 2, h / 2);
  c.line(w - 1, 0, w / 2, h / 2);
  c.line(0, h - 1, w / 3, h / 2 - 1);
  c.line(w - 1, h - 1, w - 1 - w / 3, h / 2 - 1);
  return c;
}

inline ZooCanvas gear(int size) {
  ZooCanvas c(size, size);
  const int cx = size / 2, r = size / 2 - 4;
  c.fillCircle(cx, cx, r);
  for (int t = 0; t < 8; ++t) {
    const double a = t * 3.14159265358979 / 4;
    const int x = cx + static_cast<int>(std::lround((r + 2) * std::cos(a)));
    const int y = cx + static_cast<int>(std::lround((r + 2) * std::sin(a)));
    c.fillRect(x - 2, y - 2, 4, 4);
  }
  c.fillCircle(cx, cx, r / 2, false);
  return c;
}

inline ZooCanvas speaker(int w, int h) {
  ZooCanvas c(w, h);
  c.fillRect(1, h / 3, w / 5, h / 3);
  for (int y = 1; y < h - 1; ++y) {
    const int d = std::abs(y - h / 2);
    c.line(w / 5 + 1, y, w / 5 + 1 + (h / 2 - d) * w / (2 * h), y);
  }
  for (int r = 0; r < 3; ++r)
    for (int y = -(h / 4 + r * 2); y <= h / 4 + r * 2; ++y)
      c.set(w / 2 + 3 + r * 4 + (h / 4 + r * 2 - std::abs(y)) / 3, h / 2 + y);
  return c;
}

inline ZooCanvas checkbox(int size, bool checked) {
  ZooCanvas c(size, size);
  c.rect(0, 0, size, size);
  if (checked) {
    c.line(2, size / 2, size / 3, size - 3);
    c.line(size / 3, size - 3, size - 3, 2);
  }
  return c;
}

inline ZooCanvas logo(std::string_view name, int w, int h) {
  ZooCanvas c(w, h);
  const int r = h / 3;
  c.fillCircle(r + 2, h / 2, r);
  c.fillCircle(r + 2 + r / 3, h / 2 - r / 3, r / 2, false);
  const int scale = std::max(1, (h - 4) / 10);
  c.text(2 * r + 8, (h - 5 * scale) / 2, name, scale);
  c.line(2 * r + 8, h - 3, w - 3, h - 3);
  return c;
}

inline ZooCanvas arrowColumn(int h, bool up) {
  ZooCanvas c(8, h);
  for (int y = 0; y < h; ++y) {
    const int row = up ? y : h - 1 - y;
    const int half = std::min(row, 3);
    if (row < 4) {
      c.line(3 - half, y, 4 + half, y);
    } else {
      c.line(2, y, 5, y);
    }
  }
  return c;
}

inline ZooCanvas digitColumn(std::string_view digits) {
  ZooCanvas c(8, static_cast<int>(digits.size()) * 12);
  for (size_t i = 0; i < digits.size(); ++i)
    c.text(1, static_cast<int>(i) * 12 + 1, digits.substr(i, 1), 2);
  return c;
}

}  // namespace zoo_detail

// Every picture of the set, in several widths each.
inline std::vector<ZooPicture> pictureZoo() {
  using namespace zoo_detail;
  std::vector<ZooPicture> zoo;
  // Text banners.
  zoo.push_back(make("banner MENU", banner("MENU", 1, false)));
  zoo.push_back(make("banner OPTIONS x2", banner("OPTIONS", 2, false)));
  zoo.push_back(make("banner CALL framed", banner("CALL", 2, true)));
  zoo.push_back(make("banner SETTINGS 12:30 framed", banner("SETTINGS 12:30", 1, true)));
  zoo.push_back(make("banner HELLO WORLD x3", banner("HELLO WORLD", 3, false)));
  zoo.push_back(make("banner NO SIGNAL x2 framed", banner("NO SIGNAL", 2, true)));
  {
    ZooCanvas c(72, 20);
    c.text(2, 2, "NEW MESSAGE");
    c.text(2, 11, "FROM: 0815-42");
    zoo.push_back(make("banner two lines", c));
  }
  // Icons, 16 to 40 pixels wide.
  for (int size : {16, 24, 32, 40}) {
    zoo.push_back(make("bell " + std::to_string(size), bell(size)));
    zoo.push_back(make("house " + std::to_string(size), house(size)));
  }
  zoo.push_back(make("envelope 24x16", envelope(24, 16)));
  zoo.push_back(make("envelope 40x26", envelope(40, 26)));
  zoo.push_back(make("gear 24", gear(24)));
  zoo.push_back(make("gear 32", gear(32)));
  zoo.push_back(make("speaker 20x16", speaker(20, 16)));
  zoo.push_back(make("speaker 36x24", speaker(36, 24)));
  zoo.push_back(make("checkbox 16", checkbox(16, true)));
  // Logos.
  zoo.push_back(make("logo ORBIT 96x32", logo("ORBIT", 96, 32)));
  zoo.push_back(make("logo NOVA 128x48", logo("NOVA", 128, 48)));
  zoo.push_back(make("logo KESTREL 120x40", logo("KESTREL", 120, 40)));
  // Dithered shaded shapes.
  zoo.push_back(make("ordered sphere 32", orderedSphere(32)));
  zoo.push_back(make("ordered sphere 48", orderedSphere(48)));
  zoo.push_back(make("diffused sphere 40", diffusedSphere(40, false)));
  zoo.push_back(make("diffused sphere 64 with shadow", diffusedSphere(64, true)));
  zoo.push_back(make("ordered gradient 80x24", orderedGradient(80, 24)));
  // Inverted.
  for (ZooCanvas c : {house(24), banner("MENU", 2, true), logo("ORBIT", 96, 32), gear(32),
                      diffusedSphere(40, false)}) {
    c.invert();
    zoo.push_back(
        make("inverted " + std::to_string(c.width()) + "x" + std::to_string(c.height()), c));
  }
  // One byte wide.
  zoo.push_back(make("arrow up 8x24", arrowColumn(24, true)));
  zoo.push_back(make("arrow down 8x16", arrowColumn(16, false)));
  zoo.push_back(make("digits 8x120", digitColumn("0123456789")));
  zoo.push_back(make("checkbox 8", checkbox(8, false)));
  {
    ZooCanvas c = digitColumn("4711");
    c.invert();
    zoo.push_back(make("inverted digits 8x48", c));
  }
  return zoo;
}

// The kinds of bytes that are not pictures, each `size` bytes long.

// ARM code: 32-bit little-endian words, almost all with the condition
// "always", a mix of data processing, loads and stores, branches and links,
// registers r0 to r7 most of the time, small immediates.
inline std::vector<uint8_t> armCode(size_t size, uint64_t seed) {
  ZooRandom rnd(seed);
  std::vector<uint8_t> out;
  auto reg = [&] {
    return static_cast<uint32_t>(rnd.below(10) < 8 ? rnd.below(8) : rnd.below(16));
  };
  while (out.size() < size) {
    const uint32_t cond = rnd.below(10) < 8 ? 0xEu : static_cast<uint32_t>(rnd.below(14));
    uint32_t word = 0;
    switch (rnd.below(6)) {
      case 0:  // data processing, immediate
        word = (cond << 28) | (1u << 25) | (static_cast<uint32_t>(rnd.below(16)) << 21) |
               (reg() << 16) | (reg() << 12) | static_cast<uint32_t>(rnd.below(64));
        break;
      case 1:  // data processing, register
        word = (cond << 28) | (static_cast<uint32_t>(rnd.below(16)) << 21) | (reg() << 16) |
               (reg() << 12) | reg();
        break;
      case 2:  // load or store, immediate offset
      case 3:
        word = (cond << 28) | (1u << 26) | (1u << 24) | (1u << 23) |
               (static_cast<uint32_t>(rnd.below(2)) << 20) | (reg() << 16) | (reg() << 12) |
               static_cast<uint32_t>(rnd.below(32) * 4);
        break;
      case 4:  // branch or branch and link
        word = (cond << 28) | (5u << 25) | (static_cast<uint32_t>(rnd.below(2)) << 24) |
               ((static_cast<uint32_t>(rnd.below(4096)) - 2048u) & 0xFFFFFFu);
        break;
      default:  // push or pop
        word = (0xEu << 28) | (rnd.below(2) ? 0x092D0000u : 0x08BD0000u) |
               static_cast<uint32_t>(0x4000 | (rnd.below(256) & 0xF0) | 0x0F);
        break;
    }
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(word >> (8 * k)));
  }
  out.resize(size);
  return out;
}

// Thumb code: 16-bit little-endian instructions of the common kinds.
inline std::vector<uint8_t> thumbCode(size_t size, uint64_t seed) {
  ZooRandom rnd(seed);
  std::vector<uint8_t> out;
  auto push16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto low = [&] { return static_cast<uint32_t>(rnd.below(8)); };
  while (out.size() < size) {
    switch (rnd.below(9)) {
      case 0:
        push16(0x2000u | (low() << 8) | static_cast<uint32_t>(rnd.below(64)));
        break;  // movs
      case 1:
        push16(0x6800u | (static_cast<uint32_t>(rnd.below(8)) << 6) | (low() << 3) | low());
        break;  // ldr
      case 2:
        push16(0x6000u | (static_cast<uint32_t>(rnd.below(8)) << 6) | (low() << 3) | low());
        break;  // str
      case 3:
        push16(0x1800u | (low() << 6) | (low() << 3) | low());
        break;  // adds
      case 4:
        push16(0x2800u | (low() << 8) | static_cast<uint32_t>(rnd.below(32)));
        break;  // cmp
      case 5:
        push16(0xD000u | (static_cast<uint32_t>(rnd.below(14)) << 8) |
               static_cast<uint32_t>(rnd.below(256)));
        break;  // b<cond>
      case 6:   // bl: two halves
        push16(0xF000u | static_cast<uint32_t>(rnd.below(2048)));
        push16(0xF800u | static_cast<uint32_t>(rnd.below(2048)));
        break;
      case 7:
        push16(rnd.below(2) ? 0xB500u | static_cast<uint32_t>(rnd.below(256))
                            : 0xBD00u | static_cast<uint32_t>(rnd.below(256)));
        break;  // push/pop
      default:
        push16(0x4600u | static_cast<uint32_t>(rnd.below(256)));
        break;  // mov hi
    }
  }
  out.resize(size);
  return out;
}

// A table of 32-bit little-endian pointers into one area, ascending by small
// steps when sorted, else scattered over 1 MiB.
inline std::vector<uint8_t> pointerTable(size_t size, uint64_t seed, bool sorted) {
  ZooRandom rnd(seed);
  std::vector<uint8_t> out;
  uint32_t p = 0xA0400000u + static_cast<uint32_t>(rnd.below(0x10000)) * 4u;
  while (out.size() < size) {
    if (sorted) {
      p += static_cast<uint32_t>(4 + rnd.below(64) * 4);
    } else {
      p = 0xA0400000u + static_cast<uint32_t>(rnd.below(0x40000)) * 4u;
    }
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(p >> (8 * k)));
  }
  out.resize(size);
  return out;
}

// Menu-like text: words of capitals and small letters, zero-terminated
// entries; as UTF-16 little endian when wide.
inline std::vector<uint8_t> menuText(size_t size, uint64_t seed, bool wide) {
  static const char* const kWords[] = {
      "Settings", "Messages", "Call",   "register", "Phone",   "book",     "Alarm",
      "clock",    "Ringing",  "tone",   "Volume",   "Display", "contrast", "Network",
      "search",   "Inbox",    "Outbox", "Delete",   "all",     "Options",  "Back",
      "Select",   "Profile",  "silent", "Missed",   "calls",   "Calendar"};
  ZooRandom rnd(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const int words = 1 + rnd.below(3);
    for (int k = 0; k < words; ++k) {
      std::string_view word = kWords[rnd.below(static_cast<int>(std::size(kWords)))];
      for (char ch : word) {
        out.push_back(static_cast<uint8_t>(ch));
        if (wide) out.push_back(0);
      }
      out.push_back(k + 1 < words ? ' ' : 0);
      if (wide) out.push_back(0);
    }
  }
  out.resize(size);
  return out;
}

// Erased flash (0xFF) or zeros, with a few stray bytes.
inline std::vector<uint8_t> fill(size_t size, uint8_t value, int strays, uint64_t seed) {
  ZooRandom rnd(seed);
  std::vector<uint8_t> out(size, value);
  for (int k = 0; k < strays && size > 0; ++k)
    out[static_cast<size_t>(rnd.below(static_cast<int>(size)))] = static_cast<uint8_t>(rnd.next());
  return out;
}

// Compressed data: bytes without structure.
inline std::vector<uint8_t> noise(size_t size, uint64_t seed) {
  ZooRandom rnd(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rnd.next());
  return out;
}

}  // namespace testing_support
