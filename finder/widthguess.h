// Guesses the row width of a 1-bit picture from its bytes, by the scan's
// own measure: for a region (a picture given exactly, or a screenful of
// bytes around one), a width is scored by the bits that its best run of
// bytes saves as a picture at that width (picturemodel.h, the bits as they
// are or inverted, whichever saves more) against the background model's
// lanes (backgroundmodel.h), less the bits it takes to say where that run
// lies in the region. That is the width's evidence.
//
// 1. candidates: the kGuessCandidates widths whose rows agree best with
//    the row above (a cheap count of differing bits) and the divisors of
//    the best, each with the window of bytes where they agree; and the
//    widths that agree best in each tile of kGuessTileBytes (a small
//    picture amid code), the kGuessTileCandidates best of them.
// 2. each candidate's window coded by the picture model, both ways round;
//    the best run of saving (judge.h's savingSegments).
// 3. the evidence: the run's saving less kGuessPlaceBitsPerDoubling bits
//    for each doubling of the bytes before it and after it, and less
//    kGuessNotWholeRowsBits when the run takes the whole region but the
//    region is not whole rows at that width (a picture given exactly is).
// 4. the cover: the region as stretches of background and of pictures at
//    the coded widths, the one that saves most with kGuessSwitchBits paid
//    for each stretch of picture. Its widths come first, the one with the
//    longest piece first: on a screenful of several pictures, the one it
//    shows most of.
// A width is picture-like when its evidence passes kGuessMinEvidenceBits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/config.h"

namespace finder {

inline constexpr int kMaxGuessWidth = config::kMaxWidth;

struct WidthScore {
  int width = 0;      // bytes per row
  double score = 0;   // the evidence a byte of the best run
  double saving = 0;  // the evidence: the bits the best run saves, less its place's
  // Where the picture found at this width lies, in bytes from the region's
  // start: the longest piece of the cover at this width, as whole rows
  // from where its rows start (judge.h's rowPhase), or its best run when
  // the cover has none.
  size_t offset = 0;
  size_t length = 0;
  bool operator==(const WidthScore&) const = default;
};

// The candidate widths (of 1 to kMaxGuessWidth, each with at least kMinRows
// rows in the region) with their evidence: first those of the cover's
// pieces, the longest piece first, then the others, the most evidence
// first; equal evidence in order of width. Empty for fewer than kMinRows
// bytes.
std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region);

// The first `best` picture-like widths in scoreWidths' order; empty when
// no width looks like a picture (code, tables, text, fill, noise, or too
// few bytes). REQUIRES: best >= 0.
std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best = 5);

}  // namespace finder
