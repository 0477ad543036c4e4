/*
 * Fills a 6 MiB image with firmware-like blocks, draws known pictures into it and judges a scan's
 * regions against them. buildFirmwareImage lays the filler first, then takes one placement at a
 * time: it rewrites the surroundings, writes the pictures over them and records where their rows
 * begin. The generators and the placing share one random stream, so a draw added or removed
 * changes the bytes made after it. Pictures are drawn on canvases, cut to their inked rows and
 * named by index in the placements. found and falseRegions compare the scan's regions with the
 * recorded offsets, widths and rows.
 */
#include "testing/firmwareimage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "demo/canvas.h"
#include "demo/flashwriter.h"

namespace testing_support {

namespace {

using demo::Rng;
using demo::Writer;

// Picks a register number with the skew of real code: 0 and 1 come up three times in 16, 2 and 3
// twice, and 8 to 11, 13 and 15 not at all.
uint32_t reg(Rng& rng) {
  static constexpr std::array<uint32_t, 16> kBiased = {0, 0, 0, 1, 1, 1, 2,  2,
                                                       3, 3, 4, 5, 6, 7, 12, 14};
  return kBiased[rng.below(16)];
}

// 32-bit code: mostly unconditional data processing, loads and stores,
// calls, pushes and pops, with a literal pool now and then.
void armCode(Writer& w, Rng& rng) {
  // Filler blocks can start at any byte, while ARM instructions sit on 4-byte boundaries.
  w.align(4, 0x00);
  while (!w.full()) {
    const uint32_t pick = rng.below(100);
    // Condition 0xE means "always". The remaining fifth draws 0 to 14, which keeps 0xF, not an
    // ordinary condition, out of the top four bits.
    const uint32_t cond = rng.below(10) < 8 ? 0xEu : rng.below(15);
    const uint32_t c = cond << 28;
    if (pick < 30) {
      const uint32_t imm = rng.below(2);
      // Data processing: bit 25 selects an immediate operand, bits 21 to 24 the operation, bit 20
      // whether flags are set. The operand is an 8-bit constant or a plain register to match bit
      // 25.
      w.word32(c | imm << 25 | rng.below(16) << 21 | rng.below(2) << 20 | reg(rng) << 16 |
               reg(rng) << 12 | (imm ? rng.below(256) : reg(rng)));
    } else if (pick < 55) {
      // Single load or store: bit 20 makes it a load, bit 23 adds the offset, and the offset is a
      // multiple of 4 up to 252, as for word-sized fields.
      w.word32(c | 0x04000000u | rng.below(2) << 24 | 1u << 23 | rng.below(2) << 20 |
               reg(rng) << 16 | reg(rng) << 12 | (rng.below(64) * 4));
    } else if (pick < 70) {
      w.word32(c | 0x0B000000u | rng.below(1u << 24));
    } else if (pick < 78) {
      // Push with the link register (bit 14) in the list. The mask 0xF0 draws from r4 to r7 and
      // the last term from r0 to r3; the pop below mirrors it with the program counter (bit 15).
      w.word32(0xE92D4000u | (rng.below(256) & 0xF0) | rng.below(16));
    } else if (pick < 84) {
      w.word32(0xE8BD8000u | (rng.below(256) & 0xF0) | rng.below(16));
    } else if (pick < 88) {
      w.word32(0xE12FFF1Eu);
    } else if (pick < 94) {
      w.word32(0xE3A00000u | reg(rng) << 12 | rng.below(4096));
    } else {
      // A literal pool entry: a word-aligned address from 0xA0000000 up. The range 0x600000 equals
      // the image size, so it looks like a pointer into this very flash.
      w.word32(0xA0000000u + (rng.below(0x600000) & ~3u));
    }
  }
}

// 16-bit code, as the Thumb instruction set packs it.
void thumbCode(Writer& w, Rng& rng) {
  w.align(2, 0x00);
  while (!w.full()) {
    const uint32_t pick = rng.below(100);
    // Most Thumb instructions have three bits for a register, so the mask folds 12 to 4 and 14 to
    // 6.
    const uint32_t rd = reg(rng) & 7;
    const uint32_t rn = reg(rng) & 7;
    if (pick < 14) {
      w.word16(0x2000 | rd << 8 | rng.below(64));
    } else if (pick < 24) {
      w.word16(0x4800 | rd << 8 | rng.below(256));
    } else if (pick < 36) {
      w.word16(0x6000 | rng.below(2) << 11 | rng.below(8) << 6 | rn << 3 | rd);
    } else if (pick < 44) {
      w.word16(0x1C00 | rng.below(2) << 9 | rng.below(8) << 6 | rn << 3 | rd);
    } else if (pick < 52) {
      w.word16(0x2800 | rn << 8 | rng.below(32));
    } else if (pick < 60) {
      // Conditions stop at 13 because 14 and 15 in this encoding are not conditional branches; 15
      // is the software interrupt.
      w.word16(0xD000 | rng.below(14) << 8 | rng.below(256));
    } else if (pick < 66) {
      w.word16(0x4600 | rng.below(256));
    } else if (pick < 72) {
      w.word16(rng.below(2) << 11 | rng.below(32) << 6 | rn << 3 | rd);
    } else if (pick < 80) {
      // A Thumb call is a pair of halfwords sharing a 22-bit offset, the upper 11 bits first. An
      // offset of 0x801 gives 0xF001 and then 0xF801.
      const uint32_t off = rng.below(1u << 22);
      w.word16(0xF000 | (off >> 11));
      w.word16(0xF800 | (off & 0x7FF));
    } else if (pick < 85) {
      w.word16((rng.below(2) ? 0xB500u : 0xBD00u) | (0xF0 & rng.below(256)));
    } else if (pick < 88) {
      w.word16(0x4770);
    } else if (pick < 96) {
      w.word16(0x4000 | rng.below(16) << 6 | rn << 3 | rd);
    } else {
      // The literal is a 32-bit word, and an odd number of halfwords before it would leave it off
      // a 4-byte boundary.
      w.align(4, 0x00);
      w.word32(0xA0000000u + (rng.below(0x600000) & ~3u));
    }
  }
}

// Addresses climb from a 256-byte boundary in even steps of 0 to 0x2FE, so neighbours share their
// high bytes and may repeat. About one entry in twelve is 0 or 0xFFFFFFFF instead and leaves base
// where it was.
void pointerTable(Writer& w, Rng& rng) {
  w.align(4, 0x00);
  uint32_t base = 0xA0000000u + (rng.below(0x600000) & ~0xFFu);
  while (!w.full()) {
    const uint32_t pick = rng.below(24);
    if (pick == 0) {
      w.word32(0);
    } else if (pick == 1) {
      w.word32(0xFFFFFFFFu);
    } else {
      base += rng.below(0x300) & ~1u;
      w.word32(base);
    }
  }
}

// Counters, lengths and indices: 32-bit or 16-bit little-endian numbers,
// most of them small.
void numberTable(Writer& w, Rng& rng) {
  // Width and limit are drawn once per table, so its entries look alike. The limit is a power of
  // two from 8 to 1024, which leaves the upper byte of a 16-bit entry at 3 or less.
  const bool wide = rng.below(2) == 0;
  const uint32_t limit = 1u << (3 + rng.below(8));
  w.align(4, 0x00);
  while (!w.full()) {
    if (wide) {
      w.word32(rng.below(limit));
    } else {
      w.word16(rng.below(limit));
    }
  }
}

// The array size is also the range of the random index. Raise it together with the list; a size
// larger than the list would add empty texts, and any change of it alters the image a seed gives.
constexpr std::array<std::string_view, 24> kTexts = {
    "Battery low",    "Charging",     "Enter PIN",   "Call ended",
    "Network search", "Messages",     "Settings",    "Alarm",
    "Phone book",     "Missed calls", "Please wait", "Ringtones",
    "Keypad locked",  "Switch off?",  "Memory full", "%d new messages",
    "Error %02X",     "Sending...",   "Sent",        "Not sent",
    "SIM card error", "Call barred",  "Voice mail",  "Insert SIM card",
};

// Packs zero-terminated texts, and after about half of them pads to a 4-byte boundary, so both
// tight and aligned string tables occur. The end of the block is tested only between texts.
void asciiStrings(Writer& w, Rng& rng) {
  while (!w.full()) {
    for (char ch : kTexts[rng.below(kTexts.size())]) w.byte(static_cast<uint8_t>(ch));
    w.byte(0);
    if (rng.below(2)) w.align(4, 0);
  }
}

// Each ASCII character becomes a 16-bit unit whose high byte is zero, so text bytes alternate with
// 0x00, a regular pattern quite unlike the ASCII tables.
void utf16Strings(Writer& w, Rng& rng) {
  w.align(2, 0);
  while (!w.full()) {
    for (char ch : kTexts[rng.below(kTexts.size())]) w.word16(static_cast<uint8_t>(ch));
    w.word16(0);
  }
}

// Compressed data: every byte value about as likely as any other.
void noise(Writer& w, Rng& rng) {
  while (!w.full()) w.byte(rng.below(256));
}

// Clips the range to the image: with 100 bytes left, a length of 512 sets 100 bytes, and a start
// at or past the end sets nothing.
void fill(std::vector<uint8_t>& image, size_t at, size_t length, uint8_t value) {
  const size_t end = std::min(image.size(), at + length);
  if (at < end)
    std::fill(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(end), value);
}

// Covers the image from end to end with blocks of random kind and length. The percentages count
// blocks, not bytes, so kinds with long blocks take up more of the image than their share
// suggests.
void filler(std::vector<uint8_t>& image, Rng& rng) {
  using Generator = void (*)(Writer&, Rng&);
  struct Kind {
    uint32_t upTo;  // cumulative percent
    uint32_t shortest, longest;
    Generator generate;  // nullptr: fill with fillByte
    uint8_t fillByte;
  };
  // upTo must rise and end at 100: the search below has no other stop, and a draw of 99 needs the
  // last entry. The shares are the differences, for instance 60 - 48 = 12 percent erased blocks.
  static constexpr Kind kKinds[] = {
      {24, 512, 64 * 1024, armCode, 0},   {48, 512, 64 * 1024, thumbCode, 0},
      {60, 16, 96 * 1024, nullptr, 0xFF}, {68, 8, 16 * 1024, nullptr, 0x00},
      {76, 64, 4096, pointerTable, 0},    {83, 64, 4096, numberTable, 0},
      {89, 64, 4096, asciiStrings, 0},    {94, 64, 4096, utf16Strings, 0},
      {100, 1024, 128 * 1024, noise, 0},
  };
  size_t pos = 0;
  while (pos < image.size()) {
    const uint32_t pick = rng.below(100);
    // A draw of 50 passes 24 and 48 and stops at 60, an erased block of 16 bytes to 96 KiB.
    const Kind* kind = kKinds;
    while (pick >= kind->upTo) ++kind;
    const size_t length = rng.logUniform(kind->shortest, kind->longest);
    if (kind->generate) {
      Writer w(image, pos, pos + length);
      kind->generate(w, rng);
    } else {
      fill(image, pos, length, kind->fillByte);
    }
    // The full length counts even where the image cuts the block short; that takes pos past the
    // end and finishes the loop.
    pos += length;
  }
}

// A picture ready to be copied into the image: bytes holds rows times width bytes, without gaps
// between the rows.
struct Picture {
  std::string name;
  int width = 0;  // bytes per row
  int rows = 0;
  std::string bytes;
};

// The canvas's rows without the blank ones above and below, as pictures
// are stored; inverted: every bit flipped afterwards.
Picture picture(std::string name, const demo::Canvas& c, bool inverted = false) {
  Picture p;
  p.name = std::move(name);
  p.width = c.bytesPerRow();
  const std::string all = c.bytes();
  const auto w = static_cast<size_t>(p.width);
  // A row is blank when the first non-zero byte from its start lies in a later row or does not
  // exist, since npos is larger than any offset. With 3 bytes per row, row 2 starts at 6 and is
  // blank if the next ink is at 9 or beyond.
  auto blank = [&](int row) {
    return all.find_first_not_of('\0', static_cast<size_t>(row) * w) >=
           static_cast<size_t>(row + 1) * w;
  };
  // Blank rows have to go because on a zeroed block they could not be told from the margin, and
  // the recorded offset would point at fill. A canvas without ink ends with top equal to bottom
  // and gives 0 rows.
  int top = 0;
  int bottom = c.height();
  while (top < bottom && blank(top)) ++top;
  while (bottom > top && blank(bottom - 1)) --bottom;
  p.rows = bottom - top;
  p.bytes = all.substr(static_cast<size_t>(top) * w, static_cast<size_t>(p.rows) * w);
  // Flipping comes after the trimming, which looks for zero bytes. Bits that pad a row to a whole
  // byte are flipped too.
  if (inverted) {
    for (char& ch : p.bytes) ch = static_cast<char>(~static_cast<uint8_t>(ch));
  }
  return p;
}

// Letters are 7 pixels high per scale step. A frame takes 3 pixels on each side, one for the line
// and two of space, so a framed banner at scale 2 is 14 + 6 = 20 rows high.
demo::Canvas banner(std::string_view text, int scale, bool frame) {
  const int tw = demo::Canvas::textWidth(text, scale);
  const int pad = frame ? 3 : 0;
  demo::Canvas c(tw + 2 * pad, 7 * scale + 2 * pad);
  c.text(pad, pad, text, scale);
  if (frame) c.rect(0, 0, c.width(), c.height());
  return c;
}

demo::Canvas envelope(int w, int h) {
  demo::Canvas c(w, h);
  c.rect(0, 0, w, h);
  c.line(0, 0, w / 2, h / 2);
  c.line(w - 1, 0, w / 2, h / 2);
  return c;
}

demo::Canvas handset() {
  demo::Canvas c(24, 24);
  c.fillRect(2, 1, 6, 6);
  c.fillRect(16, 17, 6, 6);
  c.line(4, 6, 17, 19);
  c.line(5, 6, 18, 19);
  c.line(6, 6, 19, 19);
  return c;
}

// Nothing is drawn on row 0, so picture() drops it.
demo::Canvas bell() {
  demo::Canvas c(32, 32);
  c.fillCircle(16, 12, 9);
  c.fillRect(7, 12, 19, 12);
  c.fillRect(3, 24, 27, 3);
  c.fillCircle(16, 29, 2);
  c.fillRect(15, 1, 3, 3);
  return c;
}

// Ink covers rows 1 to 38 of 40, so the stored picture has 38 rows of 5 bytes.
demo::Canvas house() {
  demo::Canvas c(40, 40);
  c.line(20, 1, 1, 18);
  c.line(20, 1, 38, 18);
  c.rect(5, 18, 30, 21);
  c.fillRect(16, 26, 8, 13);
  c.rect(8, 21, 6, 6);
  c.rect(26, 21, 6, 6);
  return c;
}

// Bars are 4 pixels wide and start every 5. Three of them end at x 15; a fourth would cover x 17
// to 20 and run into the outline at x 20.
demo::Canvas battery(int bars) {
  demo::Canvas c(24, 12);
  c.rect(0, 0, 21, 12);
  c.fillRect(21, 3, 3, 6);
  for (int b = 0; b < bars; ++b) c.fillRect(2 + b * 5, 2, 4, 8);
  return c;
}

// The bars share a foot on row 14, which leaves row 15 blank, so 15 rows are stored.
demo::Canvas signal() {
  demo::Canvas c(16, 16);
  for (int b = 0; b < 4; ++b) c.fillRect(b * 4, 15 - (b + 1) * 4, 3, (b + 1) * 4);
  c.line(0, 0, 15, 0);
  return c;
}

demo::Canvas key() {
  demo::Canvas c(32, 16);
  c.circle(6, 8, 5);
  c.circle(6, 8, 6);
  c.fillRect(12, 7, 19, 3);
  c.fillRect(22, 10, 3, 4);
  c.fillRect(28, 10, 3, 5);
  return c;
}

// Two circles one pixel apart make a thick rim. At size 24 the centre is 12 and the radius 11, so
// the rim begins on row 1 and the blank row 0 is cut.
demo::Canvas clock(int size) {
  demo::Canvas c(size, size);
  const int r = size / 2 - 1;
  c.circle(size / 2, size / 2, r);
  c.circle(size / 2, size / 2, r - 1);
  c.line(size / 2, size / 2, size / 2, 3);
  c.line(size / 2, size / 2, size - 6, size / 2 + 2);
  return c;
}

// The points are listed in stroke order, each joined to the next, and the modulo joins the last
// back to the first.
demo::Canvas star() {
  demo::Canvas c(32, 32);
  const int pts[5][2] = {{16, 0}, {26, 30}, {1, 11}, {31, 11}, {6, 30}};
  for (int i = 0; i < 5; ++i) {
    const int j = (i + 1) % 5;
    c.line(pts[i][0], pts[i][1], pts[j][0], pts[j][1]);
  }
  return c;
}

demo::Canvas folder() {
  demo::Canvas c(40, 32);
  c.rect(0, 4, 40, 28);
  c.fillRect(0, 0, 16, 5);
  c.line(1, 10, 38, 10);
  return c;
}

// The head starts at full width in the middle row and loses a pixel on each side per row: at size
// 16, row 8 spans x 0 to 15 and row 15 only x 7 to 8.
demo::Canvas arrow(int size) {
  demo::Canvas c(size, size);
  c.fillRect(size / 2 - 2, 0, 4, size / 2);
  for (int y = 0; y < size / 2; ++y) c.line(y, size / 2 + y, size - 1 - y, size / 2 + y);
  return c;
}

// 101 pixels do not fill whole bytes: a row takes 13, and the header written in front of this logo
// says 13 * 8 = 104.
demo::Canvas sunLogo() {
  demo::Canvas c(101, 64);
  c.fillCircle(50, 24, 12);
  c.line(6, 25, 94, 25);
  c.text((101 - demo::Canvas::textWidth("HELLO", 2)) / 2, 32, "HELLO", 2);
  c.text((101 - demo::Canvas::textWidth("MOBILE")) / 2, 52, "MOBILE");
  c.rect(0, 0, 101, 64);
  return c;
}

demo::Canvas wordLogo() {
  demo::Canvas c(128, 48);
  c.text(4, 4, "PHONE", 3);
  c.fillRect(0, 30, 128, 3);
  c.text(10, 38, "CONNECTING PEOPLE");
  return c;
}

// Clearing a second, shifted disc leaves a crescent. The stars must follow it, because some, such
// as the one at (60, 18), lie inside the cleared disc. The modulo scatters their rows: 4, 15, 26,
// 7, 18, 29, 10.
demo::Canvas moonLogo() {
  demo::Canvas c(96, 40);
  c.fillCircle(48, 18, 16);
  c.fillCircle(55, 13, 14, false);
  for (int i = 0; i < 7; ++i) {
    const int x = 8 + i * 13;
    const int y = 4 + (i * 11) % 30;
    c.line(x - 3, y, x + 3, y);
    c.line(x, y - 3, x, y + 3);
  }
  return c;
}

// Centres are 24 pixels apart and the rings 40 across, so neighbours interlock.
demo::Canvas ringsLogo() {
  demo::Canvas c(120, 60);
  for (int i = 0; i < 4; ++i) {
    c.circle(24 + i * 24, 24, 20);
    c.circle(24 + i * 24, 24, 19);
  }
  c.text(30, 50, "RING RING");
  return c;
}

// Grey as a checkerboard of single pixels inside solid outlines.
demo::Canvas ditheredDisc() {
  // Outlines go on last so that they stay solid over the checkerboard.
  demo::Canvas c(48, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      const int dx = x - 24;
      const int dy = y - 16;
      if (dx * dx + dy * dy <= 15 * 15 && (x + y) % 2 == 0) c.set(x, y);
    }
  }
  c.circle(24, 16, 15);
  c.rect(0, 0, 48, 32);
  return c;
}

demo::Canvas ditheredBar() {
  demo::Canvas c(64, 24);
  c.rect(0, 0, 64, 24);
  for (int y = 2; y < 22; ++y) {
    for (int x = 2; x < 62; ++x) {
      const bool grey = (x + y) % 2 == 0;
      // Three tones side by side: a checkerboard (half the pixels) up to x 21, the same with every
      // even row filled (three quarters) up to x 41, then solid.
      if (x < 22 ? grey : x < 42 ? (grey || y % 2 == 0) : true) c.set(x, y);
    }
  }
  return c;
}

demo::Canvas ditheredSquare() {
  demo::Canvas c(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The upper half sets every second pixel, the lower half every fourth, which forms diagonal
      // lines.
      if ((y < 16) ? (x + y) % 2 == 0 : (x + y) % 4 == 0) c.set(x, y);
    }
  }
  c.rect(0, 0, 32, 32);
  return c;
}

demo::Canvas scrollBar() {
  demo::Canvas c(8, 32);
  c.rect(1, 0, 6, 32);
  c.fillRect(2, 10, 4, 9);
  return c;
}

demo::Canvas narrowArrow() {
  demo::Canvas c(8, 16);
  c.fillRect(3, 0, 2, 9);
  for (int y = 0; y < 4; ++y) c.line(y, 9 + y, 7 - y, 9 + y);
  c.line(0, 15, 7, 15);
  return c;
}

// Six pixels still take a whole byte, so this picture is one byte wide like the two before it.
demo::Canvas slider() {
  demo::Canvas c(6, 24);
  c.line(2, 0, 2, 23);
  c.line(3, 0, 3, 23);
  c.fillRect(0, 8, 6, 5);
  c.line(0, 0, 5, 0);
  c.line(0, 23, 5, 23);
  return c;
}

// The position in this list is the number the placements use, so add new pictures at the end;
// inserting one would shift the others into different settings.
std::vector<Picture> allPictures() {
  std::vector<Picture> p;
  p.push_back(picture("banner MENU", banner("MENU", 1, true)));                     // 0
  p.push_back(picture("banner SETTINGS", banner("SETTINGS", 1, false)));            // 1
  p.push_back(picture("banner WELCOME", banner("WELCOME", 2, false)));              // 2
  p.push_back(picture("banner GAME OVER", banner("GAME OVER", 2, true)));           // 3
  p.push_back(picture("banner CALL 2", banner("CALL 2", 1, true)));                 // 4
  p.push_back(picture("icon envelope", envelope(16, 16)));                          // 5
  p.push_back(picture("icon handset", handset()));                                  // 6
  p.push_back(picture("icon bell", bell()));                                        // 7
  p.push_back(picture("icon house", house()));                                      // 8
  p.push_back(picture("icon battery", battery(3)));                                 // 9
  p.push_back(picture("icon signal", signal()));                                    // 10
  p.push_back(picture("icon key", key()));                                          // 11
  p.push_back(picture("icon clock", clock(24)));                                    // 12
  p.push_back(picture("icon star", star()));                                        // 13
  p.push_back(picture("icon folder", folder()));                                    // 14
  p.push_back(picture("icon arrow", arrow(16)));                                    // 15
  p.push_back(picture("logo sun", sunLogo()));                                      // 16
  p.push_back(picture("logo word", wordLogo()));                                    // 17
  p.push_back(picture("logo moon", moonLogo()));                                    // 18
  p.push_back(picture("logo rings", ringsLogo()));                                  // 19
  p.push_back(picture("dithered disc", ditheredDisc()));                            // 20
  p.push_back(picture("dithered bar", ditheredBar()));                              // 21
  p.push_back(picture("dithered square", ditheredSquare()));                        // 22
  p.push_back(picture("inverted banner SELECT", banner("SELECT", 1, true), true));  // 23
  p.push_back(picture("inverted clock", clock(32), true));                          // 24
  p.push_back(picture("inverted logo STOP", banner("STOP", 3, true), true));        // 25
  p.push_back(picture("inverted arrow", arrow(16), true));                          // 26
  p.push_back(picture("narrow scroll bar", scrollBar()));                           // 27
  p.push_back(picture("narrow arrow", narrowArrow()));                              // 28
  p.push_back(picture("narrow slider", slider()));                                  // 29
  return p;
}

// Decides two things in buildFirmwareImage: what is written around the pictures, and whether each
// gets a 4-byte header.
enum class Setting {
  InCode,         // written over code, code on both sides
  BehindHeader,   // a small header in front, inside code or tables
  ResourceBlock,  // one after the other, each behind a header, in erased flash
  TableBlock,     // a resource block right behind a pointer table
  OnZeros,        // on a zeroed block, with a margin
  OnErased,       // on erased flash
};

// Pictures given by their index in allPictures(), written one right after the other from a single
// starting place.
struct Placement {
  Setting setting;
  std::vector<int> pictures;
};

}  // namespace

FirmwareImage buildFirmwareImage(uint64_t seed) {
  FirmwareImage out;
  // Bytes that no generator writes keep the value of erased flash.
  out.image.assign(kFirmwareImageSize, 0xFF);
  Rng rng(seed);
  filler(out.image, rng);

  const std::vector<Picture> pics = allPictures();
  const std::vector<Placement> placements = {
      {Setting::InCode, {0}},
      {Setting::BehindHeader, {2}},
      {Setting::ResourceBlock, {5, 9, 10, 15, 26}},
      {Setting::InCode, {1}},
      {Setting::BehindHeader, {3}},
      {Setting::OnZeros, {17}},
      {Setting::InCode, {7}},
      {Setting::BehindHeader, {8}},
      {Setting::TableBlock, {6, 12, 11}},
      {Setting::InCode, {13}},
      {Setting::OnErased, {19}},
      {Setting::BehindHeader, {14}},
      {Setting::InCode, {20}},
      {Setting::OnZeros, {18}},
      {Setting::BehindHeader, {16}},
      {Setting::InCode, {27}},
      {Setting::BehindHeader, {21}},
      {Setting::OnZeros, {25}},
      {Setting::InCode, {28}},
      {Setting::BehindHeader, {23}},
      {Setting::OnErased, {22}},
      {Setting::OnZeros, {4}},
      {Setting::BehindHeader, {29}},
      {Setting::InCode, {24}},
  };
  // With 24 placements a zone is 262144 bytes. A different number of placements resizes the zones
  // and moves the pictures.
  const uint64_t zone = kFirmwareImageSize / placements.size();
  for (size_t z = 0; z < placements.size(); ++z) {
    const Placement& placement = placements[z];
    // The 4096 bytes at the front leave room for the 2048 bytes of surroundings before the
    // pictures. The random part stays below half a zone, so the furthest start is 135167 bytes in,
    // with 126977 left for the pictures.
    uint64_t at = z * zone + 4096 + rng.below(static_cast<uint32_t>(zone / 2));
    size_t total = 0;
    // Eight bytes per picture cover the 4-byte header with some to spare.
    for (int i : placement.pictures) total += pics[static_cast<size_t>(i)].bytes.size() + 8;
    const size_t around = 2048;
    // The surroundings first, so that each setting is what its name says.
    switch (placement.setting) {
      case Setting::InCode:
      case Setting::BehindHeader: {
        // The code runs through the pictures' own place as well and is overwritten there, so it
        // reaches right up to them. Alternating by zone gives both settings ARM as well as Thumb
        // neighbours.
        Writer w(out.image, at - around, at + total + around);
        if (z % 2 == 0) {
          armCode(w, rng);
        } else {
          thumbCode(w, rng);
        }
        break;
      }
      case Setting::ResourceBlock:
      case Setting::OnErased:
        fill(out.image, at - around, total + 2 * around, 0xFF);
        break;
      case Setting::TableBlock: {
        // The table stops exactly where the first header begins; only the space from there on is
        // erased.
        Writer w(out.image, at - 512, at);
        pointerTable(w, rng);
        fill(out.image, at, total + around, 0xFF);
        break;
      }
      case Setting::OnZeros:
        fill(out.image, at - around, total + 2 * around, 0x00);
        break;
    }
    for (int i : placement.pictures) {
      const Picture& p = pics[static_cast<size_t>(i)];
      if (placement.setting == Setting::BehindHeader ||
          placement.setting == Setting::ResourceBlock || placement.setting == Setting::TableBlock) {
        // Pixels per row, rows, bytes per row and 0x01, one byte each: the 16 by 16 envelope gets
        // 16, 16, 2, 1. The cast keeps the low byte, so a headed picture must stay within 31 bytes
        // per row and 255 rows.
        const uint32_t header[] = {static_cast<uint32_t>(p.width * 8),
                                   static_cast<uint32_t>(p.rows), static_cast<uint32_t>(p.width),
                                   0x01};
        for (uint32_t h : header) out.image[at++] = static_cast<uint8_t>(h);
      }
      std::copy(p.bytes.begin(), p.bytes.end(), out.image.begin() + static_cast<long>(at));
      // Recorded after the header has moved at forward, so the offset is that of the first pixel
      // row, not of the header.
      out.pictures.push_back({p.name, at, p.width, p.rows});
      at += p.bytes.size();
    }
  }
  std::sort(out.pictures.begin(), out.pictures.end(),
            [](const DrawnPicture& a, const DrawnPicture& b) { return a.offset < b.offset; });
  return out;
}

// The byte before the picture stands for its surroundings. Behind a header that byte is 0x01, so
// the picture's own offset comes back. The framed 32 by 32 dithered square on erased flash starts
// with four 0xFF bytes that look like more fill, so the answer there is its offset plus 4.
uint64_t firstTellableRow(const FirmwareImage& f, const DrawnPicture& p) {
  const auto w = static_cast<uint64_t>(p.width);
  if (p.offset == 0) return p.offset;
  const uint8_t fill = f.image[p.offset - 1];
  if (fill != 0x00 && fill != 0xFF) return p.offset;
  uint64_t row = 0;
  // Stops at the last row at the latest, so a picture made of nothing but fill still gives an
  // offset inside itself.
  while (row + 1 < static_cast<uint64_t>(p.rows) &&
         std::all_of(f.image.begin() + static_cast<long>(p.offset + row * w),
                     f.image.begin() + static_cast<long>(p.offset + (row + 1) * w),
                     [&](uint8_t v) { return v == fill; }))
    ++row;
  return p.offset + row * w;
}

bool found(const FirmwareImage& f, const std::vector<finder::Region>& regions,
           const DrawnPicture& p) {
  const uint64_t first = firstTellableRow(f, p);
  return std::any_of(regions.begin(), regions.end(), [&](const finder::Region& r) {
    // The width must match exactly, but the start may be shifted within the row: with 4 bytes per
    // row and a first row at 1004, 1004 to 1007 count. The number of rows is not compared.
    return r.width == p.width && r.offset >= first &&
           r.offset < first + static_cast<uint64_t>(p.width);
  });
}

size_t falseRegions(const FirmwareImage& f, const std::vector<finder::Region>& regions) {
  return static_cast<size_t>(
      std::count_if(regions.begin(), regions.end(), [&](const finder::Region& r) {
        // Both ranges exclude their end, so a region that stops where a picture starts does not
        // overlap it. A region over a picture but of the wrong width is not counted here, although
        // found() does not accept it either.
        const uint64_t end =
            r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
        return std::none_of(f.pictures.begin(), f.pictures.end(), [&](const DrawnPicture& p) {
          return r.offset <
                     p.offset + static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.rows) &&
                 p.offset < end;
        });
      }));
}

}  // namespace testing_support
