// Bitmap to hex: a picture's exactly black pixels as 1 bits, written as one
// stream of hex digits and cut to whole rows of the picture's width; the
// picture is repainted as it is converted, and the length label counts the
// bytes of the text.
#pragma once

#include <QImage>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

#include "core/progress.h"
#include "imaging/surface.h"

namespace quendal {

inline constexpr core::ColorRef kBitSetColour = core::rgb(255, 255, 0);  // yellow
inline constexpr core::ColorRef kBitClearColour = core::rgb(0, 0, 255);  // blue

// N: the picture's width in pixels / 8, rounded half to even (12 -> 2,
// 20 -> 2, 101 -> 13).
int16_t pictureRowWidth(int pixelWidth);

// Converts the picture row by row, left to right: an exactly black pixel
// (RGB 0, 0, 0) is a 1 bit and is repainted yellow, any other a 0 bit,
// repainted blue. The bits of all rows form one stream, eight to a byte
// (two upper-case hex digits); fewer than eight left at the end are dropped.
// progress(rows done, height) is called after each row (the window repaints
// row done - 1 and yields); when it answers false the conversion ends there
// and gives nothing. The QImage form converts a picture of another format to
// RGB32 first.
std::string bitmapToHex(core::Surface& picture, const core::Progress& progress = {});
std::string bitmapToHex(QImage& picture, const core::Progress& progress = {});

// The trim after the conversion: TrimToRows(text, N) for the picture's
// width; with N == 0 (up to 4 pixels wide) the text is kept as it is.
QString trimToPictureRows(const QString& text, int pixelWidth);

// lblLen: (length / 2) in the locale's number format, without group
// separators, + " Bytes" ("2 Bytes", "7.5 Bytes"; "7,5 Bytes" in German).
QString lengthText(qsizetype textLength, const QLocale& locale = QLocale::system());

}  // namespace quendal
