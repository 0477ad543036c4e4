// Guesses the row width of a 1-bit picture from its bytes, by the scan's
// own measure: for a region (a picture given exactly, or a screenful of
// bytes around one), each width of 1 to kMaxGuessWidth bytes is scored by
// the bits that its best run of bytes saves as a picture at that width
// (picturemodel.h) against the background model's lanes (backgroundmodel.h).
// The true width is the one that saves most; a width counts as
// picture-like when its run saves kGuessMinSavingBits and
// kGuessMinSavingPerByte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "finder/config.h"

namespace finder {

inline constexpr int kMaxGuessWidth = config::kMaxWidth;

struct WidthScore {
  int width = 0;      // bytes per row
  double score = 0;   // the bits a byte that its best run saves
  double saving = 0;  // the bits that run saves in all
  bool operator==(const WidthScore&) const = default;
};

// Every width from 1 to kMaxGuessWidth for which the region holds at least
// two rows, with what its best run saves (0 when nothing), most saved first;
// equal savings in order of width. Empty for fewer than 2 bytes.
std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region);

// The best `best` picture-like widths, most saved first; empty when no width
// looks like a picture (code, tables, text, fill, noise, or too few bytes).
// REQUIRES: best >= 0.
std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best = 5);

}  // namespace finder
