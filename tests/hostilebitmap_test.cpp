// Picture files that lie about their size or end too soon, as the editor's
// "..." and Load All and the search program's "Open image " read them. A
// header that claims 65,535 x 65,535 pixels must be refused before anything
// is decoded: at once, and without the gigabytes it asks for.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "imaging/imageio.h"
#include "imaging/surface.h"
#include "testing/hostile_support.h"

namespace {

void putLe(QByteArray& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A bitmap's file header and 40-byte information header, no pixels.
QByteArray bitmapHeader(int32_t width, int32_t height, int bitCount, uint32_t compression = 0,
                        uint32_t claimedFileSize = 0) {
  const uint32_t palette = bitCount <= 8 ? (4u << bitCount) : (compression == 3 ? 12 : 0);
  QByteArray h("BM");
  putLe(h, claimedFileSize, 4);
  putLe(h, 0, 4);
  putLe(h, 14 + 40 + palette, 4);
  putLe(h, 40, 4);
  putLe(h, static_cast<uint32_t>(width), 4);
  putLe(h, static_cast<uint32_t>(height), 4);
  putLe(h, 1, 2);
  putLe(h, static_cast<uint32_t>(bitCount), 2);
  putLe(h, compression, 4);
  putLe(h, 0, 4);  // image size
  putLe(h, 2835, 4);
  putLe(h, 2835, 4);
  putLe(h, 0, 4);
  putLe(h, 0, 4);
  if (compression == 3) {
    putLe(h, 0x00FF0000, 4);
    putLe(h, 0x0000FF00, 4);
    putLe(h, 0x000000FF, 4);
  } else {
    for (uint32_t i = 0; i < palette / 4; ++i) putLe(h, i == 0 ? 0 : 0x00FFFFFF, 4);
  }
  return h;
}

// The old 12-byte header, with 16-bit sides.
QByteArray coreBitmapHeader(uint16_t width, uint16_t height) {
  QByteArray h("BM");
  putLe(h, 0, 4);
  putLe(h, 0, 4);
  putLe(h, 14 + 12, 4);
  putLe(h, 12, 4);
  putLe(h, width, 2);
  putLe(h, height, 2);
  putLe(h, 1, 2);
  putLe(h, 24, 2);
  return h;
}

uint32_t crc32(const QByteArray& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG signature and a well-formed IHDR chunk; no image data follows.
QByteArray pngHeader(uint32_t width, uint32_t height) {
  auto putBe = [](QByteArray& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  QByteArray chunk("IHDR");
  putBe(chunk, width);
  putBe(chunk, height);
  chunk.append(QByteArray::fromHex("0802000000"));  // 8 bits, RGB, no interlace
  QByteArray png = QByteArray::fromHex("89504E470D0A1A0A");
  putBe(png, 13);
  png += chunk;
  putBe(png, crc32(chunk));
  return png;
}

// A whole 24-bit bitmap of width x height pixels, black and white stripes.
QByteArray wholeBitmap(int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  QByteArray bmp = bitmapHeader(width, height, 24, 0, 54 + static_cast<uint32_t>(stride * height));
  for (int y = 0; y < height; ++y) {
    QByteArray row(stride, '\0');
    for (int x = 0; x < width; ++x) {
      const char v = (x + y) % 3 == 0 ? '\0' : '\xFF';
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
    bmp += row;
  }
  return bmp;
}

// An 8-bit run-length encoded bitmap: each row one run, then end of line.
QByteArray rleBitmap(int width, int height) {
  QByteArray bmp = bitmapHeader(width, height, 8, 1);
  for (int y = 0; y < height; ++y) {
    bmp.append(static_cast<char>(width));
    bmp.append(static_cast<char>(y % 2));
    bmp.append('\0');
    bmp.append('\0');
  }
  bmp.append('\0');
  bmp.append('\1');
  return bmp;
}

class HostileBitmap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  std::string put(const std::string& name, const QByteArray& bytes) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(hostile::writeFile(path, bytes.toStdString()));
    return path;
  }

  hostile::ScratchDir dir_;
};

TEST_F(HostileBitmap, HugeHeadersAreRefusedAtOnceWithoutAllocating) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* error;
  } cases[] = {
      {"24-bit 65535 x 65535", bitmapHeader(65535, 65535, 24),
       "picture too large: 65535 x 65535 pixels"},
      {"1-bit 65535 x 65535", bitmapHeader(65535, 65535, 1),
       "picture too large: 65535 x 65535 pixels"},
      {"top-down 32-bit bit fields", bitmapHeader(65535, -65535, 32, 3),
       "picture too large: 65535 x 65535 pixels"},
      {"run-length encoded 65535 x 65535", bitmapHeader(65535, 65535, 8, 1),
       "picture too large: 65535 x 65535 pixels"},
      {"12-byte header 65535 x 65535", coreBitmapHeader(65535, 65535),
       "picture too large: 65535 x 65535 pixels"},
      {"one row 65535 wide", bitmapHeader(65535, 1, 24), "picture too large: 65535 x 1 pixels"},
      {"every side allowed, too many pixels", bitmapHeader(32768, 513, 1),
       "picture too large: 32768 x 513 pixels"},
      {"PNG 65535 x 65535", pngHeader(65535, 65535), "picture too large: 65535 x 65535 pixels"},
      {"PNG 2^31-1 square", pngHeader(0x7FFFFFFF, 0x7FFFFFFF),
       "picture too large: 2147483647 x 2147483647 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = put("huge.img", c.bytes);
    // Every mapping counts: 128 MiB more than the child had is far below
    // the 512 MiB that even the 1-bit picture would need.
    const hostile::ChildReport report = hostile::runInChild(
        [&]() -> std::string {
          const core::Result<QImage> loaded = core::loadPicture(QString::fromStdString(path));
          if (loaded.ok()) return "a picture came back";
          if (c.error != nullptr && loaded.status().message() != c.error)
            return "message '" + loaded.status().message() + "'";
          if (loaded.status().message().rfind("picture too large", 0) != 0 &&
              loaded.status().message().rfind("cannot read picture: ", 0) != 0)
            return "unclear message '" + loaded.status().message() + "'";
          return "";
        },
        hostile::Limit::Address, 128, 10);
    hostile::printFigures(std::string("bitmap header: ") + c.name, report);
    EXPECT_TRUE(report.passed()) << report.describe();
    if (!hostile::kSanitized) {
      EXPECT_LT(report.rssGrowthKiB(), 64 * 1024) << report.describe();
    }
  }
}

TEST_F(HostileBitmap, TruncatedBitmapsGiveAClearErrorAndNoPicture) {
  const QByteArray whole = wholeBitmap(64, 32);
  ASSERT_TRUE(core::loadPictureData(whole).ok());
  const QByteArray rle = rleBitmap(64, 32);
  ASSERT_TRUE(core::loadPictureData(rle).ok()) << core::loadPictureData(rle).status().message();
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"inside the file header", whole.left(10)},
      {"inside the information header", whole.left(30)},
      {"after the headers", whole.left(54)},
      {"half the rows", whole.left(54 + whole.size() / 2)},
      {"one byte short", whole.left(whole.size() - 1)},
      {"inside the colour table", rle.left(54 + 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = put("cut.bmp", c.bytes);
    const hostile::ChildReport report = hostile::runInChild(
        [&]() -> std::string {
          const core::Result<QImage> loaded = core::loadPicture(QString::fromStdString(path));
          if (loaded.ok()) return "a picture came back";
          if (loaded.status().message().rfind("cannot read picture: ", 0) != 0)
            return "unclear message '" + loaded.status().message() + "'";
          return "";
        },
        hostile::Limit::Address, 128, 10);
    EXPECT_TRUE(report.passed()) << report.describe();
  }
}

// Run-length data has no length that the headers fix, so a cut-off file is
// only noticed by walking the runs. Qt's decoder stops quietly at the end of
// the runs and would hand back the rows it never wrote as the allocation left
// them; Load All and "..." would store those pixels into the element, and a
// save would write them into the fullflash.
TEST_F(HostileBitmap, TruncatedRunLengthBitmapIsRefused) {
  const QByteArray rle = rleBitmap(64, 32);
  const int headers = static_cast<int>(bitmapHeader(64, 32, 8, 1).size());
  for (const int rows : {0, 10, 31}) {
    SCOPED_TRACE(std::to_string(rows) + " of 32 rows present");
    const core::Result<QImage> cut = core::loadPictureData(rle.left(headers + 4 * rows));
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.status().message().rfind("cannot read picture: ", 0), 0u)
        << cut.status().message();
  }
}

TEST_F(HostileBitmap, LoadAllRefusesAHostileBitmapAndKeepsThePicture) {
  // One element of 8 x 2 pixels; its bitmap in the folder is hostile.
  core::ElementTable table;
  core::NodeTree tree;
  tree.appendNode(0, "c 1", "g", core::kPictureGroup);
  table.row(1).boolElement = false;
  tree.appendNode(1, "", "e", core::kPictureFound);
  table.row(2) = {"A55A", 1, "0x0", true};
  table.intRowCount = 2;
  const std::string folder = dir_.path() + "/";
  const struct {
    const char* name;
    QByteArray bytes;
    const char* cause;
  } cases[] = {
      {"huge header", bitmapHeader(65535, 65535, 24), "picture too large: 65535 x 65535 pixels"},
      {"cut off", wholeBitmap(8, 2).left(60), "cannot read picture: the file is cut off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("2.bmp", c.bytes);
    core::Surface picSave;
    core::TextStatusLine status;
    const editor::LoadAllReport result = editor::loadAll(folder, table, tree, picSave, status);
    EXPECT_EQ(result.loaded, 0);
    ASSERT_EQ(result.items.size(), 1u);
    const editor::LoadAllItem& item = result.items[0];
    ASSERT_FALSE(item.status.ok());
    EXPECT_EQ(item.status.code(), core::StatusCode::Refused);
    EXPECT_EQ(item.path, folder + "2.bmp");
    EXPECT_NE(item.status.message().find(c.cause), std::string::npos) << item.status.message();
    EXPECT_NE(status.text().find("error, " + std::string(c.cause)), std::string::npos)
        << status.text();
    EXPECT_EQ(table.row(2).strErkennung, "A55A");
  }
}

}  // namespace
