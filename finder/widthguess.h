// Guesses the row width of a 1-bit picture from its bytes, by the scan's
// own measure: for a region (a picture given exactly, or a screenful of
// bytes around one), a width is scored by the bits that its best run of
// bytes saves as a picture at that width (picturemodel.h, the bits as they
// are or inverted, whichever saves more) against the background model's
// lanes (backgroundmodel.h), less the bits it takes to say where that run
// lies in the region. That is the width's evidence; the true width is the
// one with the most.
//
// 1. candidates: the kGuessCandidates widths whose rows agree best with
//    the row above (a cheap count of differing bits) and the divisors of
//    the best, each with the window of bytes where they agree.
// 2. each candidate's window coded by the picture model, both ways round;
//    the best run of saving (judge.h's savingSegments).
// 3. the evidence: the run's saving less kGuessPlaceBitsPerDoubling bits
//    for each doubling of the bytes before it and after it, and less
//    kGuessNotWholeRowsBits when the run takes the whole region but the
//    region is not whole rows at that width (a picture given exactly is).
// A width is picture-like when its evidence passes kGuessMinEvidenceBits.
#pragma once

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
  bool operator==(const WidthScore&) const = default;
};

// The candidate widths (of 1 to kMaxGuessWidth, each with at least kMinRows
// rows in the region) with their evidence, the
// most first; equal evidence in order of width. Empty for fewer than
// kMinRows bytes.
std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region);

// The best `best` picture-like widths, the most evidence first; empty when
// no width looks like a picture (code, tables, text, fill, noise, or too
// few bytes). REQUIRES: best >= 0.
std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best = 5);

}  // namespace finder
