// The workbench's pictures as Qt images: the rule of "..." that turns any
// image into a picture's pixels, the image that goes to the clipboard, and
// the drawing of the zoomed canvas. QtGui only, no widgets, so that the
// benchmark and the tests use it without a window.
#pragma once

#include <QImage>
#include <QRect>

#include "editor/picture.h"

namespace editor {

// Lays image at the picture's top-left corner as "..." does: a pixel whose
// colour value (red + 256 green + 65536 blue, core::isSetPixel) is not above
// that of grey 127 becomes black, a lighter one white; pixels beyond the
// picture are cut off and the ones the image does not cover become white.
// The bits the picture keeps beyond its width stay as they were.
void replaceFromImage(Picture& picture, const QImage& image);

// The picture as a black and white image of its size.
QImage imageFromPicture(const Picture& picture);

// The colours of the canvas, indices into its colour table.
enum CanvasColour : uint8_t {
  kCanvasWhite = 0,
  kCanvasBlack = 1,
  kCanvasOnion = 2,      // white here, black in the frame shown underneath
  kCanvasGridWhite = 3,  // the grid line over a white pixel
  kCanvasGridBlack = 4,  // over a black pixel
  kCanvasGridOnion = 5,
};
// The zoom from which the canvas shows a pixel grid.
inline constexpr int kGridZoom = 6;
inline constexpr int kMinZoom = 1, kMaxZoom = 32;

// Draws the part `area` of the canvas (the picture at zoom, so canvas pixel
// (cx, cy) shows picture pixel (cx / zoom, cy / zoom)) into target, whose
// top-left becomes area's top-left: nearest-neighbour pixels, from
// kGridZoom on a grid line on each pixel's right and bottom edge, and,
// with an onion frame, its black pixels faint where the picture is white.
// target is made an 8-bit indexed image of area's size (reused when it has
// that size) with the canvas colour table. area is clipped to the canvas.
// REQUIRES: kMinZoom <= zoom <= kMaxZoom
void renderCanvas(const Picture& picture, const Picture* onion, int zoom, QRect area,
                  QImage& target);

}  // namespace editor
