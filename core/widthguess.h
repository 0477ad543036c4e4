// Guesses the row width of a 1-bit picture from its bytes: for a region (a
// picture given exactly, or a screenful of rows around one), the widths of 1
// to kMaxGuessWidth bytes are ranked by how much each row looks like the row
// below it at that width, beyond what the neighbouring widths show.
//
// How a width is scored. At width w, byte i lies above byte i + w. The
// vertical agreement A(w) counts the bits that differ from the bit below
// them and compares that with the number that would differ if each byte
// column's rows were shuffled within their block of rows (same density of 1
// bits per bit position, column and block, no order; a block holds whole
// rows, at least 256 bytes unless the region is shorter, and rows are
// compared within their block only): A = (expected - observed) / (expected +
// a small prior). Taking the baseline block by block keeps two kinds of data
// that follow each other (ARM and Thumb code, or ARM code out of step), each
// with its own bytes per column, from agreeing at the widths their columns
// share.
// A is near 0 for code, text, tables and noise at every width (their fixed
// fields are constant per column and so count as neither), 1 for rows that
// repeat exactly, and lower when the region holds few varying bits (fill).
// A dithered picture's rows differ bit by bit but agree in pairs, so A is
// also taken on the region with each two rows merged (ink in either), and
// the larger of the two counts. The contrast C(w) is A(w) less the larger A
// of w - 1 and w + 1 (w = 1: less A(2)), never below 0: a picture's rows
// line up at one width only, while code and tables agree about equally at
// neighbouring widths. A picture of width w also agrees at 2w, 3w, ...; the
// score credits a width with its multiples, S(w) = sum over k of C(k w) / k,
// so that the true width beats its multiples and its divisors (width 1
// included, whose agreement comes from horizontal runs).
//
// A width counts as picture-like when S(w) >= kPictureScore and the rows at
// that width show the short horizontal runs (or the regular alternation of a
// dither) that pictures have and counters, code and text do not. guessWidth
// returns only picture-like widths: an empty list means that no width looks
// like a picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace core {

inline constexpr int kMaxGuessWidth = 64;
// The least score of a picture-like width. Scores run from 0 up to about 2;
// a clear picture scores 0.3 or more.
inline constexpr double kPictureScore = 0.08;

struct WidthScore {
  int width = 0;  // bytes per row
  double score = 0;
  bool operator==(const WidthScore&) const = default;
};

// Every width from 1 to kMaxGuessWidth for which the region holds at least
// two rows, with its score S(w) (not only the picture-like ones), best
// first; equal scores in order of width. Empty for fewer than 2 bytes.
std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region);

// What A(w) is made of, for one way of comparing rows at one width: the bits
// expected to differ between the rows compared if each block of rows were
// shuffled within its columns, and the bits that do differ. Only whole rows
// count (a last, shorter row is left out), and rows are compared within
// their block only.
struct RowAgreement {
  double expected = 0;
  uint64_t observed = 0;
};
enum class RowsCompared {
  kAdjacent,       // row r against row r + 1
  kMergedInkOne,   // rows r and r + 1 ORed against rows r + 2 and r + 3 ORed
  kMergedInkZero,  // the same ANDed
};
// How the rows are counted: the fastest way this processor runs, or one
// given way (the ways give the same counts; tests compare them).
enum class RowCounting {
  kFastest,
  kWords,    // 64-bit words, one 8-byte chunk of a row at a time
  kVectors,  // 256-bit vectors (AVX2), four chunks at a time
};
// Whether this processor runs that way of counting.
bool rowCountingRuns(RowCounting counting);
// REQUIRES: width >= 1; for kVectors, rowCountingRuns(kVectors) (otherwise
// the result is empty).
RowAgreement rowAgreement(std::span<const uint8_t> region, int width, RowsCompared rows,
                          RowCounting counting = RowCounting::kFastest);

// The best `best` picture-like widths, best first; empty when no width
// looks like a picture (code, tables, text, fill, noise, or too few bytes).
// REQUIRES: best >= 0.
std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best = 5);

}  // namespace core
