// Writes the seed corpus of the fuzz targets: fuzz_make_corpus <dir> makes
// <dir>/<target>/<name> for every seed (the committed corpus is fuzz/corpus).
// Every seed is made here, by code: detect files of the kinds the reader's
// tests use, hex and bit strings, small pictures in every format Qt reads,
// hand-made bitmaps with unusual or hostile headers, manual input samples.
// The output is deterministic, so running it again changes nothing.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mathconv.h"
#include "testing/files.h"
#include "testing/picturezoo.h"

namespace {

namespace fs = std::filesystem;

// Shared by the seed functions through put(): main sets g_root once, before the first seed, and
// turns g_failures into the exit code at the end. A failed seed is only counted, so one bad write
// does not stop the rest.
fs::path g_root;
int g_failures = 0;

// The error code of create_directories is ignored because a folder that could not be made shows up
// right after: the stream does not open, the write fails and the check on out counts it. bytes may
// hold NULs, as the length comes from the view; trunc replaces what an earlier run left.
void put(const std::string& target, const std::string& name, std::string_view bytes) {
  const fs::path dir = g_root / target;
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    ++g_failures;
  }
}

// The low byte goes first whatever the host's byte order: le16(0x1234) gives 34 12. Bits above the
// sixteenth are dropped by the cast, so a caller must keep its value within 0xFFFF.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Built from two halves, low half first: le32(0x00FF0000) gives 00 00 FF 00.
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// ---------------------------------------------------------------------------
// detect_fuzz: whole detect files.

void detectSeeds() {
  const std::string t = "detect_fuzz";
  put(t, "quoted",
      "\"[Logos]\"\r\n\"{Start}\"\r\n\"00FF7E81\"\r\n\"2\"\r\n\"{Battery, full}\"\r\n"
      "\"3C42423C\"\r\n\"1\"\r\n\"[ spaced ]\"\r\n\"{}\"\r\n\"\"\r\n\"32767\"\r\n"
      "\"{\xE4\xF6\xFC}\"\r\n\"A1B2\"\r\n\"-7\"\r\n");
  put(t, "unquoted", "[Logos]\r\n{Start}\r\n0A0B\r\n2\r\n[Icons]\r\n{Mail}\r\nff00ff00\r\n1\r\n");
  put(t, "blanks_and_comments",
      "; comment\r\n[G]\r\n   \r\n\r\nnote\r\n{E}\r\nAB\r\n1\r\n\r\n  [H]  \n{F}\rCD  \n 1 \r\n");
  put(t, "commas", "[G],{E},12,3\r\n\"[a,b]\" junk, \"{c}\"\r\n\"1,2\"x\r\n\"5\"\r\n");
  put(t, "missing_bracket", "[Logos\r\n[]\r\n{x\r\n00\r\n1");
  put(t, "unclosed_quote", "[G]\r\n{E}\r\nAB\r\n\"7\r\n[H]");
  put(t, "quote_inside", "[G\"1]\r\n{E\"x}\r\nAB\"CD\r\n2\r\n");
  put(t, "line_end_in_label", "\"[two\r\nlines]\"\r\n\"{a\rb}\"\r\n\"0\nF\"\r\n\"1\"\r\n");
  put(t, "widths",
      "[W]\r\n{a}\r\nABCDEF\r\n2.5\r\n{b}\r\nABCDEF\r\n-3.5\r\n{c}\r\n00\r\n  +1  \r\n"
      "{d}\r\nABCDE\r\n1\r\n{e}\r\n\r\n0\r\n{f}\r\n0102\r\n-32768\r\n");
  put(t, "width_zero_with_picture", "[G]\r\n{E}\r\nAB\r\n0\r\n{F}\r\nCD\r\n1\r\n");
  put(t, "width_letters", "[G]\r\n{E}\r\nAB\r\nabc\r\n");
  put(t, "width_out_of_range", "[G]\r\n{E}\r\nAB\r\n40000\r\n");
  put(t, "width_empty", "[G]\r\n{E}\r\nAB\r\n\r\n");
  put(t, "element_first", "{E}\r\nAB\r\n1\r\n[G]\r\n");
  put(t, "single_character", "[G]\r\n{A}\r\nAB\r\n1\r\n[\r\n");
  put(t, "ends_after_label", "[G]\r\n{E}\r\n");
  put(t, "ends_after_hex", "[G]\r\n{E}\r\nAB");
  put(t, "empty", "");
  put(t, "lone_line_ends", "[G]\n{E}\nAB\n1\r[H]\r{F}\rCD\r1");
  // As text editors save them: byte-order marks, UTF-16, tabs, no record.
  put(t, "utf8_bom",
      "\xEF\xBB\xBF\"[Gr\xC3\xBC\xC3\x9F"
      "e]\"\r\n\"{E}\"\r\n\"AB\"\r\n\"1\"\r\n");
  constexpr auto utf16 = testing_support::utf16Bytes;
  const std::u16string unicode =
      u"\"[B\u00E4r]\"\r\n\"{\u20AC \U0001F4F1}\"\r\n\"0A0B\"\r\n\"2\"\r\n";
  put(t, "utf16_le", utf16(unicode, false));
  put(t, "utf16_be", utf16(unicode, true));
  // The length 4 is given because the literal holds NULs. The bytes 00 D8 form the code unit D800,
  // a high surrogate, and the next unit is an ordinary brace instead of the low surrogate that
  // would complete it.
  put(t, "utf16_lone_surrogate", utf16(u"[G]\r\n", false) + std::string("\x00\xD8{\x00", 4));
  put(t, "tab_indented", "\t[G]\r\n\t\t{E}\r\n\t\t\"AB\"\r\n\t\t1\r\n");
  put(t, "no_record", "some notes\r\nabout the phone\r\n");
  put(t, "blank_lines_only", "  \r\n\t\r\n\r\n");
  std::string many;
  for (int g = 1; g <= 4; ++g) {
    many += "\"[group " + std::to_string(g) + "]\"\r\n";
    for (int e = 1; e <= 5; ++e) {
      // Element e has 2 * e equal bytes of value g * 37 + e. Group 1, element 1 gives "2626" with
      // width 2; the largest value is 4 * 37 + 5 = 153, so it still fits a byte. The widths run 2,
      // 3, 1, 2, 3, and some do not divide the byte count: element 2 has four bytes at width 3.
      many +=
          "\"{element " + std::to_string(e) + "}\"\r\n\"" +
          core::bytesToHex(std::string(static_cast<size_t>(2 * e), static_cast<char>(g * 37 + e))) +
          "\"\r\n\"" + std::to_string(e % 3 + 1) + "\"\r\n";
    }
  }
  put(t, "twenty_records", many);
}

// ---------------------------------------------------------------------------
// math_fuzz: bytes per row (2), IntToBin width selector (1), IntToBin value
// (2), text.

void mathSeed(const std::string& name, int16_t width, uint8_t selector, int16_t value,
              std::string_view text) {
  // Negative numbers pass through uint16_t and so keep their two's complement bits: width -2 is
  // written as FE FF and -32768 as 00 80. The text starts at byte 5 and runs to the end of the
  // file without a length.
  put("math_fuzz", name,
      le16(static_cast<uint16_t>(width)) + std::string(1, static_cast<char>(selector)) +
          le16(static_cast<uint16_t>(value)) + std::string(text));
}

void mathSeeds() {
  mathSeed("trim_odd", 1, 72, 5, "ABCDE");
  mathSeed("trim_rows", 2, 72, 255, "ABCDEF");
  mathSeed("trim_short", 3, 72, 300, "ABCD");
  mathSeed("trim_negative", -2, 72, -1, "ABCDEF");
  mathSeed("trim_zero", 0, 40, 0, "AB");
  mathSeed("trim_zero_empty", 0, 40, 0, "");
  mathSeed("trim_most_negative", -32768, 250, 32767, "00FF00FF");
  mathSeed("hex_lower", 7, 251, 1, "ff");
  // This seed and the next lie on either side of the largest signed 32-bit value, 7FFFFFFF.
  mathSeed("hex_largest", 7, 252, 2, "7FFFFFFF");
  mathSeed("hex_overflow", 7, 253, 3, "80000000");
  mathSeed("hex_prefix", 7, 254, 4, "0x10");
  mathSeed("hex_bad_digit", 7, 255, 5, "1G");
  mathSeed("hex_blank", 1, 41, 6, " 1");
  mathSeed("hex_offset", 1, 43, 7, "5FFFFF");
  mathSeed("hex_leading_zeros", 1, 44, 8, std::string(300, '0') + "7FFFFFFF");
  mathSeed("bits_five", 8, 100, 128, "00000101");
  mathSeed("bits_bad", 8, 101, 127, "0000012");
  // Fifteen ones are 32767, the largest signed 16-bit value; the next seed, a one and fifteen
  // zeros, is 32768, one beyond it.
  mathSeed("bits_largest", 8, 102, 32767, std::string(15, '1'));
  mathSeed("bits_overflow", 8, 103, -32768, "1" + std::string(15, '0'));
  mathSeed("invert", 2, 104, 9, "00FF");
  mathSeed("invert_lower_odd", 2, 105, 10, "0f1");
  mathSeed("invert_letters", 2, 106, 11, "ZZ1Z");
}

// ---------------------------------------------------------------------------
// search_fuzz: see the layout in search_fuzz.cpp.

struct SearchSeed {
  // Must equal the number of entries joined in specs, since nothing else in the seed states it. It
  // is stored as count - 1 in three bits, so the range is 1 to 8; 0 or 9 would spill into the bits
  // of extraHalves.
  uint8_t count;
  uint8_t piece;
  uint8_t flags;
  uint16_t imageLength;
  uint8_t run;
  // The pattern descriptions one after another, each made by cut() or literal(), with no separator
  // between them.
  std::string specs;
  std::string image;
  // Has the upper five bits of the first byte, so 31 is the limit and stands for 62 patterns. The
  // default lets most seeds leave it out of their braces.
  uint8_t extraHalves = 0;  // half the number of patterns the target cuts itself
};

// Writes a header of six bytes (count, piece, flags, two of imageLength, run), then the specs,
// then the image up to the end of the file. A change in the order or size of a field here changes
// the meaning of every search seed.
void searchSeed(const std::string& name, const SearchSeed& s) {
  std::string bytes;
  // Two fields share this byte: count 2 with extraHalves 31 becomes 1 | 248 = 0xF9.
  bytes += static_cast<char>((s.count - 1) | (s.extraHalves << 3));
  bytes += static_cast<char>(s.piece);
  bytes += static_cast<char>(s.flags);
  bytes += le16(s.imageLength);
  bytes += static_cast<char>(s.run);
  bytes += s.specs;
  bytes += s.image;
  put("search_fuzz", name, bytes);
}

// A pattern described by place instead of by content, in four bytes: flags, offset with the low
// byte first, length. Bit 0x80 is set in each of them, which tells a cut from a literal.
std::string cut(uint16_t offset, uint8_t length, bool times2 = false, int change = -1) {
  uint8_t f = 0x80;
  if (times2) f |= 0x40;
  // Zero is a valid change, so "none" is -1 and bit 0x20 records that a change is present. A
  // change of 0 gives the flag byte 0xA0 and one of 14 gives 0xAE; values above 31 would lose
  // their upper bits.
  if (change >= 0) f |= static_cast<uint8_t>(0x20 | (change & 0x1F));
  return std::string(1, static_cast<char>(f)) + le16(offset) +
         std::string(1, static_cast<char>(length));
}

// A length byte, then the bytes themselves. The length must stay below 0x80, because that bit in
// the first byte marks a cut; the longest literal used here has 31 bytes. An empty pattern is a
// single zero byte.
std::string literal(std::string_view bytes) {
  return std::string(1, static_cast<char>(bytes.size())) + std::string(bytes);
}

// A little picture-like image: a varied header, erased areas, a logo.
std::string sampleImage() {
  // The seeds choose their offsets by this layout: 0 to 63 header, 64 to 103 0xFF, 104 to 139
  // twelve rows of three bytes, 140 to 163 zeros, 164 to 179 the logo. Changing the size of a part
  // moves the ones after it away from the cuts meant for them.
  std::string image;
  // The sum passes 255 and wraps, but as 7 is odd the 64 bytes still all differ.
  for (int i = 0; i < 64; ++i) image += static_cast<char>(i * 7 + 3);
  image += std::string(40, '\xFF');
  for (int row = 0; row < 12; ++row) {
    image += static_cast<char>(0x3C ^ row);
    image += static_cast<char>(0x42 + row);
    image += '\0';
  }
  image += std::string(24, '\0');
  image += "\x7F\xC0\xFC\x07\xE0\x7F\xFF\x40\x61\xFE\x0F\xF0\xC0\x7F\x40\x37";
  return image;
}

void searchSeeds() {
  const std::string image = sampleImage();
  // By the layout of sampleImage, offset 0 lies in the header, 64 for 30 bytes wholly in the 0xFF
  // area, 100 for 5 bytes across its end (four 0xFF and one picture byte), and 140 in the zeros.
  searchSeed("cuts", {4, 17, 0xE4, 0, 0,
                      cut(0, 20) + cut(64, 30) + cut(100, 5) + cut(140, 16, false, 3), image});
  searchSeed("literals", {4, 0, 0x04, 0, 0,
                          literal("\x3C\x42") + literal("") + literal("\xFF") +
                              literal(std::string(20, '\xFF')),
                          image});
  searchSeed("runs_in_patterns",
             {3, 200, 0x06 | 0xE0, 2000, 9,
              cut(60, 60) + cut(110, 40, true) + literal(std::string(30, '\0') + "\x01"), image});
  searchSeed("erased_image", {2, 1, 0x01 | 0x02, 4096, 63,
                              literal(std::string(16, '\xFF')) + cut(4000, 100, true), "\x12\x34"});
  // The three specs share offset 10 and length 15 and differ only in their flag byte: 0xA0, 0xAE
  // and 0x80.
  searchSeed("near_misses",
             {3, 90, 0x0C | 0x10 | 0x60, 0, 0,
              cut(10, 15, false, 0) + cut(10, 15, false, 14) + cut(10, 15), image + image});
  std::string varied;
  for (int i = 0; i < 3000; ++i) varied += static_cast<char>((i * i + 7 * i) >> 3);
  searchSeed("many_short", {2, 0, 0x00, 3000, 0, cut(7, 4) + cut(100, 10), varied, 31});
  searchSeed("many_short_pieces", {1, 60, 0x02, 3000, 5, literal("\x01\x02\x03"), varied, 20});
  searchSeed("many_short_file",
             {3, 0, 0x04 | 0xE0, 0, 0, cut(0, 3) + cut(5, 6) + cut(9, 12), image + image, 16});
  searchSeed("empty_image", {2, 5, 0x04 | 0xE0, 0, 0, literal("A") + cut(0, 8), ""});
}

// ---------------------------------------------------------------------------
// picture_fuzz: element width and height (1 + b % 96), then the file.

void pictureSeed(const std::string& name, int width, int height, const QByteArray& file) {
  std::string bytes;
  // The target adds one after its remainder, so one is taken off here: 24 is stored as 23 and read
  // back as 24. This holds for sizes from 1 to 96; 97 would come back as 1.
  bytes += static_cast<char>(width - 1);
  bytes += static_cast<char>(height - 1);
  bytes.append(file.constData(), static_cast<size_t>(file.size()));
  put("picture_fuzz", name, bytes);
}

// Draws black lines on white and two grey blocks, 128 and 127, that lie on either side of the
// threshold in mono(). The blocks follow the size: at 24 x 10 the lighter one covers x 12 to 14
// and y 2 to 6.
QImage logo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.drawRect(1, 1, width - 3, height - 3);
  painter.drawLine(0, 0, width - 1, height - 1);
  painter.fillRect(width / 2, 2, 3, height / 2, QColor(128, 128, 128));
  painter.fillRect(2, height / 2, 3, 2, QColor(127, 127, 127));
  return image;
}

// A one-bit copy whose row padding is zero: a converted image keeps
// whatever the padding bits held, and the writers copy them out.
QImage mono(const QImage& image) {
  QImage out(image.size(), QImage::Format_Mono);
  out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  out.fill(0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Bit 1 is white by the colour table above. Grey 128 therefore turns white and 127 black, so
      // the two blocks of logo() end up in different colours.
      if (qGray(image.pixel(x, y)) >= 128) out.setPixel(x, y, 1);
    }
  }
  return out;
}

// Encodes in memory through Qt's writer. When a format cannot be written, the failure is reported
// and counted, and whatever bytes exist are still returned, so the caller writes its seed file all
// the same and main ends with 1.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot encode %s: %s\n", format,
                 writer.errorString().toLocal8Bit().constData());
    ++g_failures;
  }
  return bytes;
}

// A bitmap by hand: file header, information header, colour table, rows.
QByteArray bitmap(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                  const std::string& colours, const std::string& pixels) {
  // Pixel data starts after the 14-byte file header, the 40-byte information header and the
  // colours: a two-colour table of 8 bytes gives offset 62. For bit-field bitmaps the three masks
  // travel in colours, since they occupy the same place.
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(colours.size());
  std::string b =
      "BM" + le32(offset + static_cast<uint32_t>(pixels.size())) + le32(0) + le32(offset);
  // The casts keep the bits of negative numbers, so height -4 is stored as FC FF FF FF, which
  // marks rows stored from the top down. The size fields follow the strings passed in, not width
  // and height; that is how a seed can claim a huge picture and stay tiny.
  b += le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) +
       le16(1) + le16(bitCount) + le32(compression) + le32(static_cast<uint32_t>(pixels.size())) +
       le32(2835) + le32(2835) + le32(0) + le32(0);
  b += colours + pixels;
  return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

// A GIF of 256 colours whose codes stay nine bits wide: a clear code every
// 200 codes keeps the table from growing.
QByteArray gif(int width, int height, int frames) {
  std::string g =
      "GIF89a" + le16(static_cast<unsigned>(width)) + le16(static_cast<unsigned>(height));
  g += "\xF7";  // global table of 256 colours
  g += std::string(2, '\0');
  // Even indices are black and odd ones white, three equal bytes per entry.
  for (int i = 0; i < 256; ++i) g += std::string(3, static_cast<char>(i % 2 == 0 ? 0 : 255));
  for (int f = 0; f < frames; ++f) {
    g += "\x21\xF9\x04";
    g += std::string("\x00\x0A\x00\x00\x00", 5);  // graphic control: 0.1 s
    g +=
        "\x2C" + le32(0) + le16(static_cast<unsigned>(width)) + le16(static_cast<unsigned>(height));
    g += '\0';
    g += '\x08';  // minimum code size
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    // GIF packs codes from the lowest bit up. The first code, 256, leaves nine bits in acc: byte
    // 00 goes out and a single 1 bit stays, and the next code is placed above it. Fewer than eight
    // bits remain after each call, so acc never holds more than sixteen.
    auto putCode = [&](unsigned code) {
      acc |= code << bits;
      bits += 9;
      while (bits >= 8) {
        data += static_cast<char>(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    };
    int sinceClear = 0;
    putCode(256);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Codes 0 to 255 are colours, 256 clears and 257 ends, so new table entries start at 258.
        // The first code after a clear adds none; 200 codes add 199 entries, up to 456, which is
        // below the 512 where codes would need ten bits.
        if (sinceClear == 200) {
          putCode(256);
          sinceClear = 0;
        }
        // Adding f shifts the diagonal stripes by one pixel per frame, so the second frame differs
        // from the first.
        putCode(((x + y + f) % 3 == 0) ? 0 : 1);
        ++sinceClear;
      }
    }
    putCode(257);
    // Writes the last incomplete byte with zeros in its upper bits; without it the end code would
    // be cut short.
    if (bits > 0) data += static_cast<char>(acc & 0xFF);
    // A block's length is one byte, so the data is split at 255. The 20 x 15 frame has 303 codes,
    // 2727 bits or 341 bytes, and becomes blocks of 255 and 86. The zero byte after the loop is
    // the empty block that ends the list.
    for (size_t i = 0; i < data.size(); i += 255) {
      const std::string block = data.substr(i, 255);
      g += static_cast<char>(block.size());
      g += block;
    }
    g += '\0';
  }
  g += ';';
  return QByteArray(g.data(), static_cast<qsizetype>(g.size()));
}

void pictureSeeds() {
  const QImage rgb = logo(24, 10);
  pictureSeed("bmp24", 24, 10, encoded(rgb, "BMP"));
  {
    // The bitmap writer leaves the padding of its one-bit rows unset: by hand.
    const QImage bits = mono(rgb);
    std::string rows;
    // A bitmap with positive height stores its bottom row first, hence the backward loop. 24
    // pixels of one bit fill three bytes, and rows must be a multiple of four bytes long, so one
    // zero is added.
    for (int y = bits.height() - 1; y >= 0; --y) {
      rows.append(reinterpret_cast<const char*>(bits.constScanLine(y)), 3);
      rows += '\0';
    }
    pictureSeed("bmp1", 16, 10,
                bitmap(24, 10, 1, 0, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8), rows));
  }
  pictureSeed("bmp8", 24, 10,
              encoded(rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), "BMP"));
  pictureSeed("png", 13, 7, encoded(rgb, "PNG"));
  pictureSeed("png_mono", 24, 10, encoded(mono(rgb), "PNG"));
  QImage alpha = logo(12, 8).convertToFormat(QImage::Format_ARGB32);
  // One pixel half transparent and one red but wholly transparent, so that alpha and colour
  // disagree about how dark the picture is.
  alpha.setPixel(3, 3, qRgba(0, 0, 0, 100));
  alpha.setPixel(4, 3, qRgba(255, 0, 0, 0));
  pictureSeed("png_alpha", 12, 8, encoded(alpha, "PNG"));
  pictureSeed("jpeg", 16, 8, encoded(logo(16, 8), "JPEG"));
  // An icon by hand (the icon writer leaves its mask's padding unset): one
  // entry of 16 x 16 pixels, one bit each, then the mask.
  std::string ico = std::string("\0\0\1\0\1\0", 6);
  // 22 is where the image starts, after the 6-byte header and this 16-byte entry. 176 is its size:
  // 40 for the header, 8 for two colours, and 64 each for the picture and the mask, both 16 rows
  // of four bytes.
  ico += std::string("\x10\x10\x02\0\1\0\1\0", 8) + le32(176) + le32(22);
  // The height is 32, not 16, because an icon's header counts the picture and its mask together.
  ico += le32(40) + le32(16) + le32(32) + le16(1) + le16(1) + le32(0) + le32(128) + le32(0) +
         le32(0) + le32(0) + le32(0);
  ico += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
  for (int y = 0; y < 16; ++y) ico += std::string{static_cast<char>(0x80 >> (y % 8)), '\x81', 0, 0};
  // A set mask bit means transparent. Rows are stored from the bottom up, so the last eight belong
  // to the upper half, and the second byte covers pixels 8 to 15: the upper right quarter is
  // transparent.
  for (int y = 0; y < 16; ++y) ico += std::string{0, static_cast<char>(y < 8 ? 0 : 0xFF), 0, 0};
  pictureSeed("ico", 16, 16, QByteArray(ico.data(), static_cast<qsizetype>(ico.size())));
  pictureSeed("pbm", 8, 10, encoded(mono(rgb), "PBM"));
  pictureSeed("ppm", 9, 9, encoded(logo(10, 6), "PPM"));
  pictureSeed("xbm", 24, 10, encoded(mono(rgb), "XBM"));
  pictureSeed("xpm", 10, 6, encoded(logo(10, 6), "XPM"));
  pictureSeed("gif", 16, 8, gif(16, 8, 1));
  pictureSeed("gif_two_frames", 20, 15, gif(20, 15, 2));
  const char svg[] =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"10\">"
      "<rect x=\"1\" y=\"1\" width=\"10\" height=\"8\" fill=\"black\"/>"
      "<text x=\"12\" y=\"9\" font-size=\"8\">Hi</text></svg>";
  pictureSeed("svg", 24, 10, QByteArray(svg));

  // Hand-made bitmaps: 16 x 4 pixels, one bit each, rows of four bytes.
  const std::string mono = std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4);
  std::string rows;
  // Each row is two bytes of pixels and two of padding; the first byte runs F0, 78, 3C, 1E, so the
  // rows can be told apart and a flipped picture shows.
  for (int y = 0; y < 4; ++y) rows += std::string{static_cast<char>(0xF0 >> y), '\x0F', 0, 0};
  // From here on mono is the local two-colour table, which hides the function of that name.
  pictureSeed("bmp1_top_down", 16, 4, bitmap(16, -4, 1, 0, mono, rows));
  // Nine of the sixteen bytes: two whole rows and the first byte of the third.
  pictureSeed("bmp1_cut_off", 16, 4, bitmap(16, 4, 1, 0, mono, rows.substr(0, 9)));
  // The header asks for 65535 rows of 8192 bytes, about 512 MiB, while 16 bytes of pixels follow.
  pictureSeed("bmp_huge_header", 8, 8, bitmap(65535, 65535, 1, 0, mono, rows));
  pictureSeed("bmp_zero_width", 8, 8, bitmap(0, 4, 1, 0, mono, rows));
  // 32 bits a pixel with bit-field masks, 2 x 2.
  const std::string masks = le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF);
  // Compression 3 announces the masks. The pixels are black, white and the greys 128 and 127; rows
  // of 32-bit pixels need no padding.
  pictureSeed(
      "bmp32_bitfields", 2, 2,
      bitmap(2, 2, 32, 3, masks, le32(0) + le32(0xFFFFFF) + le32(0x808080) + le32(0x7F7F7F)));
  // Run-length encoded, 8 bits a pixel: two rows of four pixels.
  std::string palette;
  for (int i = 0; i < 256; ++i)
    palette += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), 0};
  // Pairs of count and index: four pixels of 0, end of line, two of 255, two of 0, end of bitmap.
  // The bottom row comes first, so it is all black and the top row is half white.
  const std::string rle = std::string("\x04\x00\x00\x00", 4) + std::string("\x02\xFF\x02\x00", 4) +
                          std::string("\x00\x01", 2);
  pictureSeed("bmp8_rle", 4, 2, bitmap(4, 2, 8, 1, palette, rle));
  // The 12-byte header of the oldest bitmaps.
  std::string oldest = "BM" + le32(14 + 12 + 6 + 8) + le32(0) + le32(14 + 12 + 6);
  // In this header width and height take 16 bits each, and the colours that follow have three
  // bytes without a fourth filler byte. That makes the whole file 14 + 12 + 6 + 8 = 40 bytes.
  oldest += le32(12) + le16(16) + le16(2) + le16(1) + le16(1);
  oldest += std::string("\0\0\0\xFF\xFF\xFF", 6) + std::string("\xAA\x55\0\0\x55\xAA\0\0", 8);
  pictureSeed("bmp_core_header", 16, 2,
              QByteArray(oldest.data(), static_cast<qsizetype>(oldest.size())));
  pictureSeed("not_a_picture", 8, 8, QByteArray("this is text, not a picture"));
}

// ---------------------------------------------------------------------------
// manual_fuzz: width selector, parts selector, decoding, raw fields, text.

void manualSeed(const std::string& name, std::string_view width, std::string_view parts,
                uint8_t how, std::string_view text) {
  // Returns the selector byte of a field and appends to raw when the field does not fit into it:
  // "7" becomes the byte 7, while "7.5" becomes 0x83 with "7.5" in raw. The length check comes
  // before std::stoi, so the number cannot overflow, and the digit check keeps it from throwing.
  auto selector = [](std::string_view f, std::string& raw) -> char {
    // Small plain numbers go as themselves; anything else as raw text.
    if (!f.empty() && f.size() <= 3 && f.find_first_not_of("0123456789") == std::string::npos &&
        std::stoi(std::string(f)) < 0x80) {
      return static_cast<char>(std::stoi(std::string(f)));
    }
    raw += f;
    // The reader takes the length from the low four bits, so a raw field may have at most 15
    // bytes. An empty field becomes 0x80.
    return static_cast<char>(0x80 | f.size());
  };
  std::string raw;
  std::string bytes;
  // The width must be handled before the parts: both calls append to the same raw string, and the
  // reader takes the width's bytes from it first.
  bytes += selector(width, raw);
  bytes += selector(parts, raw);
  bytes += static_cast<char>(how);
  bytes += raw;
  bytes += text;
  put("manual_fuzz", name, bytes);
}

void manualSeeds() {
  const std::string sample =
      "7FC0FC07E07FFF4061FE0FF0C07F4037FFBF79807F7E1FCFBCFF0FFF200F9FF9FE00BF200F7FF3FE00BF3FCE"
      "7FFFFE7FBF380FFFFFFE03BF080FFFFFFE023F0FCFFFFFFE7E3F0FE7FFFFFCFE3F0033FFFFF9803F3C1FFFFFFF"
      "07BF071FFFFFFF1E3F01C0FFFFE0703F00603FFF80C03F1C300FFE01033F070003F8001C3F018000E000603F00"
      "00000000003FFE0203F00807FFFF838E1C101FFFFFC09806607FFFFFE0100200FFFFFFF8300301FFFFF0002001"
      "0003FFFC002001000FFFFE002001001FFFFF1F2161";
  manualSeed("sample_7_3", "7", "3", 3, sample);
  manualSeed("sample_8_1", "8", "1", 3, sample);
  manualSeed("split_lines", "2", "4", 0, "0102\r\n0304\r\n0506\r\n0708\r\n");
  manualSeed("empty_three_parts", "7", "3", 0, "");
  manualSeed("odd_length", "1", "2", 0, "ABCDE");
  manualSeed("fraction_width", "7.5", "2", 0, "00112233445566778899AABBCCDDEEFF");
  manualSeed("blanks_in_number", " 1 2", "1e1", 0, sample.substr(0, 120));
  manualSeed("no_number", "abc", "-1", 0, "FF00");
  manualSeed("width_zero", "0", "0", 0, "FF00");
  manualSeed("many_parts", "1", "9e9", 0, "AB");
  // The literal is split after \xB6 and \xAC because a hex escape takes in all hex digits that
  // follow; joined, the "ff" and "00" would become part of the escape.
  manualSeed("utf8_text", "2", "2", 1,
             "\xC3\xA4\xC3\xB6"
             "ff\xE2\x82\xAC"
             "00");
  // Four UTF-16 units, low byte first: A, 1, the euro sign and f. The length 8 keeps the NULs, and
  // the splits stop "\0" from reading the 1 as an octal digit and "\x20" from taking in the f.
  manualSeed("utf16_text", "1", "1", 2,
             std::string("A\0"
                         "1\0"
                         "\xAC\x20"
                         "f\0",
                         8));
}

// ---------------------------------------------------------------------------
// finder_fuzz: flags, count, the ranges left out (start, length), the region
// to guess (start, length), then the image.

void finderSeed(const std::string& name, uint8_t flags, uint8_t count,
                const std::vector<std::pair<unsigned, unsigned>>& ranges, unsigned guessFrom,
                unsigned guessLength, const std::string& image) {
  std::string bytes{static_cast<char>(flags), static_cast<char>(count)};
  // Each range takes four bytes, start then length, so positions must fit in 16 bits.
  for (const auto& [begin, length] : ranges) bytes += le16(begin) + le16(length);
  bytes += le16(guessFrom) + le16(guessLength) + image;
  put("finder_fuzz", name, bytes);
}

std::string asText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void finderSeeds() {
  std::string envelope;
  // The name must match an entry of the zoo exactly. Without a match envelope stays empty, and the
  // seeds below are still written, but with no picture in them.
  for (const testing_support::ZooPicture& p : testing_support::pictureZoo())
    if (p.name == "envelope 40x26") envelope = asText(p.bytes);
  // An odd offset, so the picture starts on no even or word boundary.
  const unsigned at = 0x1003;
  const std::string onZeros = std::string(at, '\0') + envelope + std::string(0x1000, '\0');
  finderSeed("picture_on_zeros", 0xA0, 0, {}, at, 130, onZeros);
  // The first range begins ten bytes into the picture and so cuts a hole of 20 bytes in it; the
  // second has length zero.
  finderSeed("picture_left_out", 0x02 | 0x20, 0, {{at + 10, 20}, {0, 0}}, 0, 4096, onZeros);
  const std::string erased = std::string(0x800, '\xFF') + envelope + std::string(0x800, '\xFF');
  // The picture starts at 0x800, so the region to guess begins 16 bytes too early, in the erased
  // bytes.
  finderSeed("picture_on_erased", 0xE0, 0, {}, 0x7F0, 200, erased);
  finderSeed("among_code", 0x60, 0, {}, 0, 0xFFFF,
             asText(testing_support::armCode(3000, 5)) + envelope +
                 asText(testing_support::thumbCode(3000, 6)));
  // Repeated to 1 MiB: two chunks, and a pattern that repeats its rows.
  finderSeed("repeated_over_chunks", 0x10 | 0x20, 255, {}, 0, 1000, envelope);
  finderSeed("repeated_cancelled", 0x10 | 0x08, 0x81, {}, 0, 0,
             asText(testing_support::noise(3000, 7)));
  finderSeed("cancelled_at_once", 0x08, 0, {}, 0, 0, onZeros);
  finderSeed("tiny", 0xE0, 0, {{0, 1}}, 0, 3, "\x3C\x42\x3C");
  finderSeed("empty", 0x03, 0, {{0, 0}, {5, 0}, {0xFFFF, 0xFFFF}}, 0, 0, "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // Must exist before pictureSeeds: Qt uses the application object to find its plugin folders, and
  // image formats such as JPEG can come from plugins.
  QCoreApplication app(argc, argv);
  g_root = argv[1];
  detectSeeds();
  mathSeeds();
  searchSeeds();
  pictureSeeds();
  manualSeeds();
  finderSeeds();
  // 2 is kept for wrong usage, where nothing has been written; 1 means that at least one seed
  // could not be encoded or written while the others were still made.
  return g_failures == 0 ? 0 : 1;
}
