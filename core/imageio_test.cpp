#include "imageio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace core
