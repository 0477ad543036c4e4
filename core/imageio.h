// Reading and writing picture files. Reading accepts any format that Qt's
// image reader knows, but checks the picture's size before it is decoded and
// lowers the decoder's allocation limit to what a phone picture can need, so
// a hostile header cannot make us allocate gigabytes. Writing produces a
// Windows bitmap, atomically.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "status.h"
#include "surface.h"

namespace core {

// Largest picture we decode: width and height in pixels, and in all.
inline constexpr int kMaxPictureSide = 32768;
inline constexpr qint64 kMaxPicturePixels = 16ll * 1024 * 1024;

struct LoadedPicture {
  QImage image;       // Format_RGB32 on success
  std::string error;  // why it could not be read, when image is null
};
LoadedPicture loadPicture(const QString& path);
LoadedPicture loadPictureData(const QByteArray& bytes);

// Saves the surface's top-left width x height pixels as a 24-bit Windows
// bitmap, atomically.
Status saveBitmap(const Surface& surface, int width, int height, const QString& path);

}  // namespace core
