#include "imageio.h"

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

#include "raster.h"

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

  const LoadedPicture loaded = loadPicture(file);
  ASSERT_FALSE(loaded.image.isNull()) << loaded.error;
  EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
  EXPECT_EQ(loaded.image, s.image());
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files) == QStringList{"picture.bmp"});
}

TEST_F(ImageIoTest, SavesTheTopLeftPartOrWhiteBeyondTheSurface) {
  const Surface s = testSurface();
  ASSERT_TRUE(saveBitmap(s, 8, 2, path("part.bmp")).ok());
  ASSERT_TRUE(saveBitmap(s, 24, 6, path("larger.bmp")).ok());
  const QImage part = loadPicture(path("part.bmp")).image;
  const QImage larger = loadPicture(path("larger.bmp")).image;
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
  const LoadedPicture loaded = loadPictureData(encode(image, "PNG"));
  ASSERT_FALSE(loaded.image.isNull()) << loaded.error;
  EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
  EXPECT_EQ(loaded.image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(loaded.image.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(loaded.image.pixel(2, 0), qRgb(10, 20, 30));
}

TEST_F(ImageIoTest, LoadsATopDownBitmap) {
  // Two rows of two pixels, first row first (negative height), rows padded to 8 bytes.
  QByteArray bmp = bitmapHeader(2, -2);
  bmp.append(
      QByteArray::fromHex("000000FFFFFF0000"
                          "FFFFFF0000000000"));
  const LoadedPicture loaded = loadPictureData(bmp);
  ASSERT_FALSE(loaded.image.isNull()) << loaded.error;
  ASSERT_EQ(loaded.image.size(), QSize(2, 2));
  EXPECT_EQ(loaded.image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(loaded.image.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(loaded.image.pixel(0, 1), qRgb(255, 255, 255));
  EXPECT_EQ(loaded.image.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_TRUE(loadPictureData(bmp.left(bmp.size() - 1)).image.isNull());
}

TEST_F(ImageIoTest, RefusesAHugeHeaderBeforeDecoding) {
  // 65535 x 65535 pixels would be 12 GiB; only the header is there.
  const LoadedPicture huge = loadPictureData(bitmapHeader(65535, 65535));
  EXPECT_TRUE(huge.image.isNull());
  EXPECT_EQ(huge.error, "picture too large: 65535 x 65535 pixels");

  // Each side within bounds, but too many pixels in all.
  const LoadedPicture tooMany = loadPictureData(bitmapHeader(kMaxPictureSide, -1024));
  EXPECT_TRUE(tooMany.image.isNull());
  EXPECT_EQ(tooMany.error, "picture too large: 32768 x 1024 pixels");
}

TEST_F(ImageIoTest, BrokenFilesGiveAClearError) {
  const Surface s = testSurface();
  ASSERT_TRUE(saveBitmap(s, 21, 5, path("whole.bmp")).ok());
  QFile f(path("whole.bmp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();

  const LoadedPicture cut = loadPictureData(whole.left(whole.size() - 1));
  EXPECT_TRUE(cut.image.isNull());
  EXPECT_EQ(cut.error, "cannot read picture: the file is cut off (" +
                           std::to_string(whole.size() - 1) + " of " +
                           std::to_string(whole.size()) + " bytes)");

  const QByteArray png = encode(s.image(), "PNG");
  const LoadedPicture cutPng = loadPictureData(png.left(png.size() / 2));
  EXPECT_TRUE(cutPng.image.isNull());
  EXPECT_EQ(cutPng.error.rfind("cannot read picture: ", 0), 0u) << cutPng.error;

  const LoadedPicture noPicture = loadPictureData(QByteArray("not a picture at all, just text"));
  EXPECT_TRUE(noPicture.image.isNull());
  EXPECT_EQ(noPicture.error.rfind("cannot read picture: ", 0), 0u) << noPicture.error;

  const LoadedPicture missing = loadPicture(path("missing.bmp"));
  EXPECT_TRUE(missing.image.isNull());
  EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;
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
      const LoadedPicture loaded = loadPictureData(bmp);
      ASSERT_FALSE(loaded.image.isNull()) << loaded.error;
      ASSERT_EQ(loaded.image.size(), QSize(8, 5));
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int index = std::max(kSkippingRows[y][x], 0);
          EXPECT_EQ(loaded.image.pixel(x, y), kIndexColour[index])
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
      const LoadedPicture cut = loadPictureData(runLengthBitmap(8, 5, bitCount, runs.left(kept)));
      EXPECT_TRUE(cut.image.isNull());
      EXPECT_EQ(cut.error.rfind("cannot read picture: the file is cut off (", 0), 0u) << cut.error;
    }
  }
  // The rows that ended are counted; the message says how far the runs got.
  const qsizetype twoRows = QByteArray::fromHex("0801 0000 000302010200 0000").size();
  EXPECT_EQ(loadPictureData(runLengthBitmap(8, 5, 8, kSkippingRle8.left(twoRows))).error,
            "cannot read picture: the file is cut off (its runs end after 2 of 5 rows)");

  // Every row ended, the end-of-bitmap marker missing: no pixel is lost.
  QByteArray allRows;
  for (int y = 0; y < 3; ++y) allRows += QByteArray::fromHex("0402 0000");
  const LoadedPicture whole = loadPictureData(runLengthBitmap(4, 3, 8, allRows));
  ASSERT_FALSE(whole.image.isNull()) << whole.error;
  EXPECT_EQ(whole.image.pixel(3, 0), kIndexColour[2]);
  EXPECT_EQ(whole.image.pixel(0, 2), kIndexColour[2]);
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
  EXPECT_EQ(loadPictureData(withSize(70000, 2)).error, "picture too large: 70000 x 2 pixels");
  EXPECT_EQ(loadPictureData(withSize(4097, 4097)).error, "picture too large: 4097 x 4097 pixels");
  // A size that is no size at all is the decoder's to judge.
  const LoadedPicture zero = loadPictureData(withSize(0, 2));
  EXPECT_TRUE(zero.image.isNull());
  EXPECT_EQ(zero.error.rfind("cannot read picture: ", 0), 0u) << zero.error;
}

}  // namespace
}  // namespace core
