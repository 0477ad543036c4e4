// What the tests of Quendal's logic share: fixture files written by the
// tests themselves, pictures with chosen black pixels, and the two colours
// of a drawn strip.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/surface.h"
#include "search/visualsearch.h"

namespace quendal::testing {

inline constexpr uint32_t kBlackArgb = 0xFF000000u;
inline const uint32_t kPaleArgb = core::toArgb(kStripBackground);

inline void writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
      static_cast<qint64>(bytes.size()));
}

// A white picture; blackPixels counts pixels row by row from the top left.
inline QImage picture(int width, int height, const std::vector<int>& blackPixels) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int i : blackPixels) image.setPixel(i % width, i / width, 0xFF000000u);
  return image;
}

}  // namespace quendal::testing
