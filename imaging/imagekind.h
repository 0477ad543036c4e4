// Which picture format a file holds, told by its first bytes whatever the
// file is called, and the name of Qt's reader for it. Internal to
// imageio.cpp.
#pragma once

#include <QByteArray>
#include <optional>

namespace core::imagefile {

// The formats read here, told apart by their first bytes whatever the file
// is called. Each has a check (imagecheck.h) that the file is whole and is
// read as it is meant: several of Qt's readers stop quietly where the data
// ends and hand back a picture with the rest blank, grey or as memory held
// it. A format without such a check is not read, even where a Qt plugin
// could.
enum class Kind { Bmp, Png, Gif, Jpeg, Ico, Cur, Pbm, Pgm, Ppm, Xbm, Xpm };

inline constexpr const char* kFormatsRead =
    "BMP, PNG, GIF, JPEG, ICO, CUR, PBM, PGM, PPM, XBM and XPM";

// The name of Qt's reader of the format.
const char* qtFormat(Kind kind);
// The format that a file beginning with head holds, if it is one read here.
std::optional<Kind> kindOf(const QByteArray& head);

}  // namespace core::imagefile
