// Reading and writing picture files. Reading accepts BMP, PNG, GIF, JPEG,
// ICO, CUR, PBM, PGM, PPM, XBM and XPM, told apart by their first bytes and
// not by the file's name, and refuses any other format. A file is read only
// when it is whole: one that ends early is refused with a message that says
// so, as is one that Qt's reader would read otherwise than it is meant (an
// icon taller than its directory can say). The picture's size is checked
// before it is decoded and the decoder's allocation limit lowered to what a
// phone picture can need, so a hostile header cannot make us allocate
// gigabytes. Writing produces a Windows bitmap, atomically.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/status.h"
#include "imaging/surface.h"

namespace core {

// Largest picture we decode: width and height in pixels, and in all.
inline constexpr int kMaxPictureSide = 32768;
inline constexpr qint64 kMaxPicturePixels = 16ll * 1024 * 1024;

// The picture in Format_RGB32, or why it could not be read.
Result<QImage> loadPicture(const QString& path);
Result<QImage> loadPictureData(const QByteArray& bytes);
// The same for a path given as the file system's bytes, which need not be
// UTF-8 (a name from a command line or a folder listing); opened without
// waiting, as openForReading does.
Result<QImage> loadPictureFile(const std::string& path);

// Saves the surface's top-left width x height pixels as a 24-bit Windows
// bitmap, atomically.
Status saveBitmap(const Surface& surface, int width, int height, const QString& path);
// The same for a path given as the file system's bytes.
Status saveBitmap(const Surface& surface, int width, int height, const std::string& path);

}  // namespace core
