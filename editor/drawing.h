// Drawing an element's picture without any widget: the bytes of an element
// at 1:1 into the preview's box, the preview's geometry, and the bytes that a
// picture laid over the box gives ("..." on a found element).
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "editor/jobresults.h"
#include "imaging/surface.h"

namespace editor {

// Draws the picture at 1:1 into picSave, which is first resized to
// bytesPerRow * 8 x rows pixels and cleared white: with fast drawing through
// DrawPatternFast (which may trim hex to whole rows), otherwise row by row
// with PutLine on white; an incomplete last row is not drawn. A hex string
// that is empty after trimming blanks draws nothing and leaves picSave as it
// was (Drawn::Nothing). An error (picture too large) is returned for the
// "Error in PrintElement: " box.
DrawResult drawElementPicture(std::string& hex, int16_t bytesPerRow, bool fast,
                              core::Surface& picSave);

// Size and caption of the preview for a picture of W x H twips.
struct PreviewGeometry {
  int outPicWidthTwips = 0;
  int outPicHeightTwips = 0;
  QString caption;         // "preview [100%]", "preview [54%]"
  int horizontalMax = -1;  // 1:1 mode: scroll bar maximum in pixels, -1 = bar hidden
  int verticalMax = -1;
};
// zoom: "Zoom fit" checked. Designed sizes: outPic 2055 x 3255 twips,
// testPicture 1815 x 3015 twips. twipsX/twipsY: the screen's twips per pixel.
// grown: how many pixels wider and higher than designed both boxes are in a
// window larger than its design; the picture is fitted to, and scrolled in,
// the larger boxes.
PreviewGeometry previewGeometry(int widthTwips, int heightTwips, bool zoom, double twipsX,
                                double twipsY, QSize grown = QSize(0, 0));

// "..." on a found element: the hex string of the element's rectangle
// (bytesPerRow * 8 x rows) after the picture is laid at its top-left corner
// over the current content of picSave (when picture is null, picSave is read
// back as it is) and the uncovered part keeps `background`. picSave ends up
// showing the picture as it will be stored.
std::string replacementHex(const QImage& picture, int16_t bytesPerRow, int rows,
                           core::Surface& picSave, core::ColorRef background);

// Rows of a picture of this many hex digits (whole pairs only); 0 when the
// width is unusable.
int pictureRows(const std::string& hex, int16_t bytesPerRow);

}  // namespace editor
