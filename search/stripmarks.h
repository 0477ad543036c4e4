// What quendal-cli's strip can add to the visual search's strip: the bytes
// of known elements tinted, so that what no detect file lists yet stands
// out, and a zoom that makes every pixel a square block. Both work on the
// picture renderStrip (visualsearch.h) drew.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "imaging/surface.h"
#include "search/knownranges.h"

namespace quendal {

// The tint of a known element's bytes: its 1 bits and its 0 bits.
inline constexpr core::ColorRef kKnownSetColor = core::rgb(0, 0, 192);
inline constexpr core::ColorRef kKnownClearColor = core::rgb(205, 220, 255);

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 16;

// --zoom: the whole text a whole number from 1 to 16 (blanks around it allowed).
core::Result<int> parseZoom(const QString& text);

// Repaints the pixels of every byte of the strip that lies in one of the
// ranges: black (1 bits) in kKnownSetColor, every other pixel in
// kKnownClearColor. The strip's row k holds the rowWidth bytes at offset +
// k * rowWidth, eight pixels a byte, as renderStrip draws them.
// REQUIRES: rowWidth >= 1; the strip is Format_RGB32, 8 * rowWidth wide.
void markKnownBytes(QImage& strip, int64_t offset, int16_t rowWidth,
                    const std::vector<core::KnownRange>& ranges);

// The strip with every pixel a zoom x zoom block (the strip itself for 1),
// or why it cannot be drawn: larger than kMaxStripPixels.
// REQUIRES: kMinZoom <= zoom <= kMaxZoom.
core::Result<QImage> zoomStrip(const QImage& strip, int zoom);

}  // namespace quendal
