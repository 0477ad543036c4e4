#include "imaging/imageio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "imaging/raster.h"
#include "testing/gifwriter.h"

namespace core {
namespace {

QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(image)) << format;
  return bytes;
}

void putLe(QByteArray& bytes, int offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The two headers of an uncompressed 24-bit bitmap, without any pixel data.
QByteArray bitmapHeader(int32_t width, int32_t height) {
  QByteArray h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  const uint64_t stride = (uint64_t(width) * 24 + 31) / 32 * 4;
  putLe(h, 2, static_cast<uint32_t>(54 + stride * std::abs(height)), 4);
  putLe(h, 10, 54, 4);
  putLe(h, 14, 40, 4);
  putLe(h, 18, static_cast<uint32_t>(width), 4);
  putLe(h, 22, static_cast<uint32_t>(height), 4);
  putLe(h, 26, 1, 2);
  putLe(h, 28, 24, 2);
  return h;
}

// A run-length encoded bitmap (8 bits: RLE8, 4 bits: RLE4) of width x height
// pixels over a four-colour table, with runs as the pixel data.
QByteArray runLengthBitmap(int width, int height, int bitCount, const QByteArray& runs) {
  QByteArray h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  putLe(h, 2, static_cast<uint32_t>(54 + 16 + runs.size()), 4);
  putLe(h, 10, 54 + 16, 4);
  putLe(h, 14, 40, 4);
  putLe(h, 18, static_cast<uint32_t>(width), 4);
  putLe(h, 22, static_cast<uint32_t>(height), 4);
  putLe(h, 26, 1, 2);
  putLe(h, 28, static_cast<uint32_t>(bitCount), 2);
  putLe(h, 30, bitCount == 8 ? 1 : 2, 4);
  putLe(h, 34, static_cast<uint32_t>(runs.size()), 4);
  putLe(h, 46, 4, 4);  // colours used
  // Blue, green, red, unused; index 0 stands out from the others.
  h.append(QByteArray::fromHex("0000C800 00000000 FFFFFF00 C8000000"));
  return h + runs;
}

// Colours of the table above.
const QRgb kIndexColour[4] = {qRgb(200, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 200)};

// An 8 x 5 picture whose runs skip pixels in every way the format has: an
// early end of line, a delta over a whole row and into the next, and an end
// of bitmap where the last row begins. Rows run bottom to top; -1: left unwritten.
const int kSkippingRows[5][8] = {
    {-1, -1, -1, -1, -1, -1, -1, -1},  // end of bitmap
    {-1, -1, -1, 3, 2, 3, 2, 3},       // the delta lands at x = 3
    {-1, -1, -1, -1, -1, -1, -1, -1},  // delta
    {2, 1, 2, -1, -1, -1, -1, -1},     // a literal of three, then end of line
    {1, 1, 1, 1, 1, 1, 1, 1},          // one run
};
const QByteArray kSkippingRle8 = QByteArray::fromHex(
    "0801 0000"
    "000302010200 0000"
    "00020301"
    "0005030203020300 0000"
    "0001");
const QByteArray kSkippingRle4 = QByteArray::fromHex(
    "0811 0000"
    "00032120 0000"
    "00020301"
    "000532323000 0000"
    "0001");

// Leaves freed blocks of about the decoder's sizes full of a pattern, so that
// a pixel nobody wrote shows up as that pattern and not as a lucky zero.
void dirtyTheHeap() {
  std::vector<void*> blocks;
  for (size_t size = 16; size <= 4096; size += 8) {
    for (int i = 0; i < 4; ++i) {
      void* block = std::malloc(size);
      if (block == nullptr) continue;
      std::memset(block, 0xA7, size);
      blocks.push_back(block);
    }
  }
  for (void* block : blocks) std::free(block);
}

// A small black and white test picture.
Surface testSurface() {
  Surface s(21, 5, kWhite);
  for (int x = 0; x < 21; x += 3) s.setPixelV(x, x % 5, kBlack);
  s.fillRect(10, 1, 4, 3, kBlack);
  return s;
}

class ImageIoTest : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(ImageIoTest, SavedBitmapIs24BitAndLoadsBackExactly) {
  const Surface s = testSurface();
  const QString file = path("picture.bmp");
  ASSERT_TRUE(saveBitmap(s, 21, 5, file).ok());

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 54);
  EXPECT_TRUE(bytes.startsWith("BM"));
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);  // bits per pixel

  const Result<QImage> loaded = loadPicture(file);
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  EXPECT_EQ(loaded->format(), QImage::Format_RGB32);
  EXPECT_EQ(*loaded, s.image());
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files) == QStringList{"picture.bmp"});
}

TEST_F(ImageIoTest, SavesTheTopLeftPartOrWhiteBeyondTheSurface) {
  const Surface s = testSurface();
  ASSERT_TRUE(saveBitmap(s, 8, 2, path("part.bmp")).ok());
  ASSERT_TRUE(saveBitmap(s, 24, 6, path("larger.bmp")).ok());
  const Result<QImage> partRead = loadPicture(path("part.bmp"));
  const Result<QImage> largerRead = loadPicture(path("larger.bmp"));
  const QImage part = partRead ? *partRead : QImage();
  const QImage larger = largerRead ? *largerRead : QImage();
  EXPECT_EQ(part, s.image().copy(0, 0, 8, 2));
  ASSERT_EQ(larger.size(), QSize(24, 6));
  EXPECT_EQ(larger.copy(0, 0, 21, 5), s.image());
  EXPECT_EQ(larger.pixel(23, 0), 0xFFFFFFFFu);
  EXPECT_EQ(larger.pixel(0, 5), 0xFFFFFFFFu);
}

TEST_F(ImageIoTest, FailedSaveLeavesNothingBehind) {
  const Surface s = testSurface();
  const Status missingFolder = saveBitmap(s, 21, 5, path("no/such/folder/x.bmp"));
  EXPECT_FALSE(missingFolder.ok());
  EXPECT_FALSE(missingFolder.message().empty());
  EXPECT_FALSE(saveBitmap(s, 0, 5, path("empty.bmp")).ok());
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ImageIoTest, SaveIntoAReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  const QString folder = path("locked");
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
  const Status status = saveBitmap(testSurface(), 21, 5, folder + "/x.bmp");
  chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ImageIoTest, LoadsPngAndFlattensTransparencyOnWhite) {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));
  image.setPixel(2, 0, qRgba(10, 20, 30, 255));
  const Result<QImage> loaded = loadPictureData(encode(image, "PNG"));
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  EXPECT_EQ(loaded->format(), QImage::Format_RGB32);
  EXPECT_EQ(loaded->pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(loaded->pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(loaded->pixel(2, 0), qRgb(10, 20, 30));
}

TEST_F(ImageIoTest, LoadsATopDownBitmap) {
  // Two rows of two pixels, first row first (negative height), rows padded to 8 bytes.
  QByteArray bmp = bitmapHeader(2, -2);
  bmp.append(
      QByteArray::fromHex("000000FFFFFF0000"
                          "FFFFFF0000000000"));
  const Result<QImage> loaded = loadPictureData(bmp);
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  ASSERT_EQ(loaded->size(), QSize(2, 2));
  EXPECT_EQ(loaded->pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(loaded->pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(loaded->pixel(0, 1), qRgb(255, 255, 255));
  EXPECT_EQ(loaded->pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_FALSE(loadPictureData(bmp.left(bmp.size() - 1)).ok());
}

TEST_F(ImageIoTest, RefusesAHugeHeaderBeforeDecoding) {
  // 65535 x 65535 pixels would be 12 GiB; only the header is there.
  const Result<QImage> huge = loadPictureData(bitmapHeader(65535, 65535));
  EXPECT_FALSE(huge.ok());
  EXPECT_EQ(huge.status().message(), "picture too large: 65535 x 65535 pixels");

  // Each side within bounds, but too many pixels in all.
  const Result<QImage> tooMany = loadPictureData(bitmapHeader(kMaxPictureSide, -1024));
  EXPECT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.status().message(), "picture too large: 32768 x 1024 pixels");
}

// The size that a reader reports before decoding need not be the size it
// decodes: Qt's GIF reader reports the first frame's and decodes the screen.
TEST_F(ImageIoTest, RefusesADecodedPictureLargerThanItsHeaderSaid) {
  constexpr int kTall = kMaxPictureSide + 8;
  std::string gif = testing_support::gifFile(16, 8, std::vector<uint8_t>(16 * 8, 1));
  gif[8] = static_cast<char>(kTall & 0xFF);  // the screen: 16 x kTall
  gif[9] = static_cast<char>(kTall >> 8);
  const Result<QImage> tall = loadPictureData(QByteArray(gif.data(), qsizetype(gif.size())));
  EXPECT_FALSE(tall.ok());
  EXPECT_EQ(tall.status().message(),
            "picture too large: 16 x " + std::to_string(kTall) + " pixels");
}

TEST_F(ImageIoTest, BrokenFilesGiveAClearError) {
  const Surface s = testSurface();
  ASSERT_TRUE(saveBitmap(s, 21, 5, path("whole.bmp")).ok());
  QFile f(path("whole.bmp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();

  const Result<QImage> cut = loadPictureData(whole.left(whole.size() - 1));
  EXPECT_FALSE(cut.ok());
  EXPECT_EQ(cut.status().message(), "cannot read picture: the file is cut off (" +
                                        std::to_string(whole.size() - 1) + " of " +
                                        std::to_string(whole.size()) + " bytes)");

  const QByteArray png = encode(s.image(), "PNG");
  const Result<QImage> cutPng = loadPictureData(png.left(png.size() / 2));
  EXPECT_FALSE(cutPng.ok());
  EXPECT_EQ(cutPng.status().message().rfind("cannot read picture: ", 0), 0u)
      << cutPng.status().message();

  const Result<QImage> noPicture = loadPictureData(QByteArray("not a picture at all, just text"));
  EXPECT_FALSE(noPicture.ok());
  EXPECT_EQ(noPicture.status().message().rfind("cannot read picture: ", 0), 0u)
      << noPicture.status().message();

  const Result<QImage> missing = loadPicture(path("missing.bmp"));
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.status().message().find("No such file or directory"), std::string::npos)
      << missing.status().message();
}

TEST_F(ImageIoTest, RunLengthBitmapsDecodeWithSkippedPixelsInColourZero) {
  for (const auto& [name, bitCount, runs] :
       {std::tuple{"RLE8", 8, kSkippingRle8}, std::tuple{"RLE4", 4, kSkippingRle4}}) {
    SCOPED_TRACE(name);
    const QByteArray bmp = runLengthBitmap(8, 5, bitCount, runs);
    // Twice, so that whatever the first decode left in freed memory is there
    // for the second one to pick up.
    for (int round = 0; round < 2; ++round) {
      dirtyTheHeap();
      const Result<QImage> loaded = loadPictureData(bmp);
      ASSERT_TRUE(loaded.ok()) << loaded.status().message();
      ASSERT_EQ(loaded->size(), QSize(8, 5));
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int index = std::max(kSkippingRows[y][x], 0);
          EXPECT_EQ(loaded->pixel(x, y), kIndexColour[index])
              << "round " << round << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ImageIoTest, RunLengthBitmapCutAnywhereIsRefused) {
  for (const auto& [name, bitCount, runs] :
       {std::tuple{"RLE8", 8, kSkippingRle8}, std::tuple{"RLE4", 4, kSkippingRle4}}) {
    // Every cut: inside a run, an escape, a delta, a literal or its padding,
    // and just before the end-of-bitmap marker.
    for (qsizetype kept = 0; kept < runs.size(); ++kept) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(kept) + " bytes of runs");
      const Result<QImage> cut = loadPictureData(runLengthBitmap(8, 5, bitCount, runs.left(kept)));
      EXPECT_FALSE(cut.ok());
      EXPECT_EQ(cut.status().message().rfind("cannot read picture: the file is cut off (", 0), 0u)
          << cut.status().message();
    }
  }
  // The rows that ended are counted; the message says how far the runs got.
  const qsizetype twoRows = QByteArray::fromHex("0801 0000 000302010200 0000").size();
  EXPECT_EQ(
      loadPictureData(runLengthBitmap(8, 5, 8, kSkippingRle8.left(twoRows))).status().message(),
      "cannot read picture: the file is cut off (its runs end after 2 of 5 rows)");

  // Every row ended, the end-of-bitmap marker missing: no pixel is lost.
  QByteArray allRows;
  for (int y = 0; y < 3; ++y) allRows += QByteArray::fromHex("0402 0000");
  const Result<QImage> whole = loadPictureData(runLengthBitmap(4, 3, 8, allRows));
  ASSERT_TRUE(whole.ok()) << whole.status().message();
  EXPECT_EQ(whole->pixel(3, 0), kIndexColour[2]);
  EXPECT_EQ(whole->pixel(0, 2), kIndexColour[2]);
}

TEST_F(ImageIoTest, PngSizeComesFromItsHeader) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QByteArray png = encode(image, "PNG");
  // IHDR follows the signature and the chunk's length and name.
  auto withSize = [&](uint32_t width, uint32_t height) {
    QByteArray bytes = png;
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return bytes;
  };
  ASSERT_EQ(withSize(3, 2), png);
  EXPECT_EQ(loadPictureData(withSize(70000, 2)).status().message(),
            "picture too large: 70000 x 2 pixels");
  EXPECT_EQ(loadPictureData(withSize(4097, 4097)).status().message(),
            "picture too large: 4097 x 4097 pixels");
  // A size that is no size at all is the decoder's to judge.
  const Result<QImage> zero = loadPictureData(withSize(0, 2));
  EXPECT_FALSE(zero.ok());
  EXPECT_EQ(zero.status().message().rfind("cannot read picture: ", 0), 0u)
      << zero.status().message();
}

// A picture in black, white and two greys, to see every format's pixels.
QImage greyPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const QRgb shades[4] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(85, 85, 85),
                          qRgb(170, 170, 170)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, shades[(x * 3 + y * 5 + x * y) % 4]);
  return image;
}

QImage decodedByQt(const QByteArray& bytes, const char* format) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(bytes, format)) << format;
  return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray gif(const QImage& blackAndWhite) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < blackAndWhite.height(); ++y)
    for (int x = 0; x < blackAndWhite.width(); ++x)
      pixels.push_back(qRed(blackAndWhite.pixel(x, y)) > 127 ? 1 : 0);
  const std::string bytes =
      testing_support::gifFile(blackAndWhite.width(), blackAndWhite.height(), pixels);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A grey JPEG of 16 x 8 pixels in two blocks with a restart marker between
// them: the left block 192, the right one 64. Each block holds only its DC
// value (+512 and -512, the predictor starting again after the restart),
// coded with one-code Huffman tables.
QByteArray jpegWithRestart() {
  QByteArray j = QByteArray::fromHex("FFD8");
  j += QByteArray::fromHex("FFDB004300") + QByteArray(64, '\1');  // all quantisers 1
  j += QByteArray::fromHex(
      "FFC0000B08000800100101110"
      "0");                                                                  // 8 rows, 16 columns
  j += QByteArray::fromHex("FFC400140001") + QByteArray(15, '\0') + '\x0A';  // DC: category 10
  j += QByteArray::fromHex("FFC400141001") + QByteArray(15, '\0') + '\0';    // AC: end of block
  j += QByteArray::fromHex("FFDD00040001");                                  // restart each block
  j += QByteArray::fromHex("FFDA0008010100003F00");
  j += QByteArray::fromHex("400F FFD0 3FEF FFD9");
  return j;
}

// A 1-bit icon of 8 x height pixels whose directory gives the sides
// directoryWidth and directoryHeight (one byte each, 0 meaning 256). Row y
// from the top is 0x0F or 0xF0 in colour indexes, black 0 and white 1.
QByteArray icon(int height, uint8_t directoryWidth, uint8_t directoryHeight) {
  QByteArray ico = QByteArray::fromHex("000001000100");
  QByteArray entry(16, '\0');
  entry[0] = static_cast<char>(directoryWidth);
  entry[1] = static_cast<char>(directoryHeight);
  putLe(entry, 4, 1, 2);
  putLe(entry, 6, 1, 2);
  const int bytes = 40 + 8 + 8 * height;
  putLe(entry, 8, static_cast<uint32_t>(bytes), 4);
  putLe(entry, 12, 22, 4);
  ico += entry;
  QByteArray header(40, '\0');
  putLe(header, 0, 40, 4);
  putLe(header, 4, 8, 4);
  putLe(header, 8, static_cast<uint32_t>(2 * height), 4);
  putLe(header, 12, 1, 2);
  putLe(header, 14, 1, 2);
  ico += header;
  ico += QByteArray::fromHex("00000000FFFFFF00");
  for (int y = height - 1; y >= 0; --y) ico += QByteArray::fromHex(y % 2 ? "F0000000" : "0F000000");
  ico += QByteArray(4 * height, '\0');  // the mask: every pixel shown
  return ico;
}

// bytes with the 32-bit little-endian value at offset.
QByteArray withLe(QByteArray bytes, int offset, uint32_t value) {
  putLe(bytes, offset, value, 4);
  return bytes;
}

QImage iconPixels(int height) {
  QImage image(8, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x)
      image.setPixel(x, y, (x < 4) == (y % 2 == 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return image;
}

QImage pixels(int width, int height, std::initializer_list<QRgb> values) {
  QImage image(width, height, QImage::Format_RGB32);
  auto value = values.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, *value++);
  return image;
}

// Every format read, whole, with the pixels it must give. Cuts shorter than
// wholeFrom lose pixel data; longer ones lose only what follows the pixels.
struct WholeFile {
  std::string name;
  QByteArray bytes;
  QImage expected;
  qsizetype wholeFrom;
};

std::vector<WholeFile> wholeFiles() {
  const QRgb k = qRgb(0, 0, 0), w = qRgb(255, 255, 255);
  const QImage bw = testSurface().image();
  const QImage grey = greyPicture(23, 9);
  QImage noisy(40, 24, QImage::Format_RGB32);
  uint32_t seed = 7;
  for (int y = 0; y < noisy.height(); ++y) {
    for (int x = 0; x < noisy.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      noisy.setPixel(x, y, qRgb(seed >> 24, (seed >> 16) & 0xFF, (seed >> 8) & 0xFF));
    }
  }
  QByteArray progressive;
  {
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(noisy));
  }
  const QByteArray jpeg = encode(noisy, "JPEG");
  std::vector<WholeFile> files = {
      {"BMP", encode(grey, "BMP"), grey, 0},
      {"PNG", encode(grey, "PNG"), grey, 0},
      {"GIF", gif(bw), bw, 0},
      {"GIF of several sub-blocks", gif(greyPicture(120, 40).convertToFormat(QImage::Format_Mono)),
       greyPicture(120, 40)
           .convertToFormat(QImage::Format_Mono)
           .convertToFormat(QImage::Format_RGB32),
       0},
      {"JPEG", jpeg, decodedByQt(jpeg, "JPEG"), 0},
      {"progressive JPEG", progressive, decodedByQt(progressive, "JPEG"), 0},
      {"JPEG with a restart marker", jpegWithRestart(),
       pixels(2, 1, {qRgb(192, 192, 192), qRgb(64, 64, 64)}).scaled(16, 8), 0},
      {"ICO", encode(grey, "ICO"), grey, 0},
      {"1-bit ICO", icon(20, 8, 20), iconPixels(20), 0},
      {"binary PBM", encode(bw, "PBM"), bw, 0},
      {"binary PGM", encode(grey, "PGM"), grey, 0},
      {"binary PPM", encode(grey, "PPM"), grey, 0},
      {"16-bit PGM", QByteArray("P5\n2 1\n65535\n") + QByteArray::fromHex("FFFF0000"),
       pixels(2, 1, {w, k}), 0},
      {"text PBM", "P1\n# two rows\n5 2\n1 0 1 0 1\n0 1 0 1 0\n",
       pixels(5, 2, {k, w, k, w, k, w, k, w, k, w}), 0},
      {"text PGM", "P2\n3 2\n255\n0 170 255\n255 85 0\n",
       pixels(3, 2, {k, qRgb(170, 170, 170), w, w, qRgb(85, 85, 85), k}), 0},
      {"text PPM", "P3\n2 1\n255\n255 0 0 0 0 255\n",
       pixels(2, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)}), 0},
      {"XBM", encode(bw, "XBM"), bw, 0},
      {"XBM of 12 x 3",
       "#define logo_width 12\n#define logo_height 3\n"
       "static unsigned char logo_bits[] = {\n   0x01, 0x08, 0xff, 0x0f, 0x00, 0x00 };\n",
       pixels(12, 3, {k, w, w, w, w, w, w, w, w, w, w, k, k, k, k, k, k, k,
                      k, k, k, k, k, k, w, w, w, w, w, w, w, w, w, w, w, w}),
       0},
      {"XPM", encode(grey, "XPM"), grey, 0},
  };
  for (WholeFile& f : files)
    if (f.wholeFrom == 0) f.wholeFrom = f.bytes.size();
  // The text PBM's last byte is the blank after its last bit; C source ends
  // with its closing brace.
  for (WholeFile& f : files) {
    if (f.name == "text PBM") f.wholeFrom = f.bytes.size() - 1;
    if (f.name.rfind("XBM", 0) == 0 || f.name == "XPM") f.wholeFrom = f.bytes.lastIndexOf('}') + 1;
  }
  return files;
}

TEST_F(ImageIoTest, EveryFormatReadGivesItsPixels) {
  for (const WholeFile& f : wholeFiles()) {
    SCOPED_TRACE(f.name);
    const Result<QImage> loaded = loadPictureData(f.bytes);
    ASSERT_TRUE(loaded.ok()) << loaded.status().message();
    EXPECT_EQ(loaded->format(), QImage::Format_RGB32);
    EXPECT_EQ(*loaded, f.expected);
  }
}

// Cut at every byte: Qt's readers of GIF, JPEG and XBM hand back a picture
// for many of these, with the rows they did not reach blank or grey.
TEST_F(ImageIoTest, EveryFormatIsRefusedWhereverItIsCutOff) {
  for (const WholeFile& f : wholeFiles()) {
    for (qsizetype kept = 0; kept < f.bytes.size(); ++kept) {
      SCOPED_TRACE(f.name + ", " + std::to_string(kept) + " of " + std::to_string(f.bytes.size()) +
                   " bytes");
      const Result<QImage> cut = loadPictureData(f.bytes.left(kept));
      if (kept < f.wholeFrom) {
        EXPECT_FALSE(cut.ok());
        EXPECT_EQ(cut.status().message().rfind("cannot read picture: ", 0), 0u)
            << cut.status().message();
      } else {
        EXPECT_EQ(cut ? *cut : QImage(), f.expected) << cut.status().message();
      }
    }
  }
}

TEST_F(ImageIoTest, ACutOffFileSaysWhereItEnds) {
  const QImage bw = testSurface().image();
  const QByteArray gifFile = gif(bw);
  const QByteArray jpeg = encode(greyPicture(40, 24), "JPEG");
  const QByteArray png = encode(bw, "PNG");
  const QByteArray ppm = encode(bw, "PPM");
  const QByteArray ico = icon(20, 8, 20);
  const QByteArray xbm = encode(bw, "XBM");
  const QByteArray xpm = encode(bw, "XPM");
  const std::string cut = "cannot read picture: the file is cut off (";
  const struct {
    const char* name;
    QByteArray bytes;
    std::string error;
  } cases[] = {
      {"GIF inside its pixels", gifFile.left(gifFile.size() - 6),
       cut + "its GIF blocks end before the trailer)"},
      {"GIF without its trailer", gifFile.left(gifFile.size() - 1),
       cut + "its GIF blocks end before the trailer)"},
      {"GIF inside its colour table", gifFile.left(15),
       cut + "its GIF blocks end before the trailer)"},
      {"JPEG inside its scan", jpeg.left(jpeg.size() / 2 + 100),
       cut + "its JPEG data ends before the end-of-image marker)"},
      {"JPEG without its end marker", jpeg.left(jpeg.size() - 2),
       cut + "its JPEG data ends before the end-of-image marker)"},
      {"PNG without its end chunk", png.left(png.size() - 12),
       cut + "its PNG chunks end before the end chunk)"},
      {"PNG inside its header chunk", png.left(20),
       cut + "its PNG chunks end before the end chunk)"},
      {"binary PPM one byte short", ppm.left(ppm.size() - 1),
       cut + std::to_string(ppm.size() - 1) + " of " + std::to_string(ppm.size()) + " bytes)"},
      {"PBM inside its header", "P4\n21", cut + "it ends inside its header)"},
      {"text PGM short of values", "P2\n2 2\n255\n0 255\n255",
       cut + "its pixel values end after 3 of 4)"},
      {"text PGM inside its last value", "P2\n2 2\n255\n0 255\n255 25",
       cut + "it ends without a blank after its last pixel value)"},
      {"ICO inside its mask", ico.left(ico.size() - 3),
       cut + std::to_string(ico.size() - 3) + " of " + std::to_string(ico.size()) + " bytes)"},
      {"ICO inside its directory", ico.left(12), cut + "it ends inside its directory)"},
      {"XBM inside its bytes", xbm.left(xbm.indexOf("0x") + 30),
       cut + "its pixel bytes end after 6 of 15)"},
      {"XBM without its closing brace", xbm.left(xbm.lastIndexOf('}')),
       cut + "its XBM data ends before the closing brace)"},
      {"XPM without its closing brace", xpm.left(xpm.lastIndexOf('}')),
       cut + "its XPM data ends before the closing brace)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<QImage> loaded = loadPictureData(c.bytes);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().message(), c.error);
  }
}

// Files that are whole but that Qt would read otherwise than they are meant.
TEST_F(ImageIoTest, FilesThatQtWouldMisreadAreRefused) {
  const struct {
    const char* name;
    QByteArray bytes;
    std::string error;
  } cases[] = {
      // One byte holds 300 % 256 = 44 in the directory; Qt read 44 rows.
      {"icon 300 rows tall", icon(300, 8, 300 % 256),
       "cannot read picture: the icon is 8 x 300 pixels, more than the 256 x 256 an icon can have"},
      {"icon shorter in its directory", icon(20, 8, 10),
       "cannot read picture: the icon's directory gives 8 x 10 pixels, its bitmap 8 x 20"},
      {"icon narrower in its directory", icon(20, 4, 20),
       "cannot read picture: the icon's directory gives 4 x 20 pixels, its bitmap 8 x 20"},
      {"icon with a larger bitmap header", withLe(icon(20, 8, 20), 22, 108),
       "cannot read picture: the icon's bitmap has a header of 108 bytes, which is not read"},
      {"compressed icon", withLe(icon(20, 8, 20), 22 + 16, 1),
       "cannot read picture: the icon's bitmap is compressed, which is not read"},
      {"1-bit icon of three colours", withLe(icon(20, 8, 20), 22 + 32, 3),
       "cannot read picture: the icon's 1-bit bitmap has 3 colours, which is not read"},
      // 16-bit values: Qt takes the first two digits of each.
      {"XBM of 16-bit values",
       "#define a_width 16\n#define a_height 1\nstatic short a_bits[] = {0x0180};\n",
       "cannot read picture: its XBM data holds a value that is not a byte written 0x00 (at byte "
       "67)"},
      // Qt reads a line in pieces and loses the value across two pieces.
      {"XBM on one long line",
       "#define a_width 8\n#define a_height 60\nstatic char a_bits[] = {" +
           QByteArray("0x01, ").repeated(60) + "};\n",
       "cannot read picture: a line of its XBM data is longer than 298 characters"},
      {"XBM with fewer bytes than rows",
       "#define a_width 8\n#define a_height 3\nstatic char a_bits[] = {0x01, 0x02};\n",
       "cannot read picture: its XBM data holds 2 of the 3 pixel bytes"},
      {"text PBM without blanks", "P1\n4 2\n0110\n1001\n",
       "cannot read picture: its pixels are written without blanks between them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<QImage> loaded = loadPictureData(c.bytes);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().message(), c.error);
  }
  // A 0 in the directory stands for 256, which the bitmap then has.
  const Result<QImage> tall = loadPictureData(icon(256, 8, 0));
  ASSERT_TRUE(tall.ok()) << tall.status().message();
  EXPECT_EQ(*tall, iconPixels(256));
}

TEST_F(ImageIoTest, OtherFormatsAreRefusedNamingTheFormatsRead) {
  const std::string refused =
      "cannot read picture: its format is not one of those read here (BMP, PNG, GIF, JPEG, ICO, "
      "CUR, PBM, PGM, PPM, XBM and XPM)";
  for (const QByteArray& bytes :
       {QByteArray::fromHex("49492A00080000000000"),                // TIFF
        QByteArray::fromHex("000002000000000000000000020001001800"  // Targa
                            "0000FF"),
        QByteArray("RIFF\x1A\0\0\0WEBPVP8 ", 16), QByteArray("GIF8"), QByteArray("P7\n")}) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    const Result<QImage> loaded = loadPictureData(bytes);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().message(), refused);
  }
  EXPECT_EQ(loadPictureData(QByteArray()).status().message(),
            "cannot read picture: the file is empty");

  // The bytes decide, not the name.
  const QImage bw = testSurface().image();
  QFile named(path("picture.bmp"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.write(gif(bw));
  named.close();
  const Result<QImage> fromGif = loadPicture(path("picture.bmp"));
  ASSERT_TRUE(fromGif.ok()) << fromGif.status().message();
  EXPECT_EQ(*fromGif, bw);
}

}  // namespace
}  // namespace core
