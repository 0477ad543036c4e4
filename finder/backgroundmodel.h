// The background model: what surrounds pictures in a phone's flash, as a
// model of bytes. Four models each give a probability to the next byte: the
// byte counts after the byte before it, after the byte two back (the 2-byte
// lane of Thumb code and UTF-16 text) and after the byte four back (the
// 4-byte lane of ARM code and of tables of 32-bit numbers), and the counts
// of the step from the byte before (counting and staircase tables), beside
// a fifth that gives every byte 1/256 (compressed data). They are mixed with
// weights that follow which one has been coding best lately (a Bayesian
// mixture that keeps a share for each). Counts start empty and learn from
// the image as the scan goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/bitcost.h"
#include "finder/config.h"
#include "finder/picturemodel.h"

namespace finder {

// Halves the 256 counts of a context and sets their total anew.
void halveCounts(uint8_t* counts, uint16_t& total);

// Counts one more byte of a context whose count the caller has raised:
// once its total reaches kLaneCountLimit, halves them all, so that the
// context follows its content.
inline void countedOne(uint8_t* counts, uint16_t& total) {
  if (++total >= config::kLaneCountLimit) halveCounts(counts, total);
}

class BackgroundCoder {
 public:
  BackgroundCoder();
  // The bits to code byte b after the bytes coded so far; the models learn it.
  float code(uint8_t b);
  // The same for each byte of bytes, into out[0 .. bytes.size()).
  void code(std::span<const uint8_t> bytes, float* out);

 private:
  static constexpr int kLanes = 3;
  // The step: byte counts of the difference from the byte before, in no
  // context (counting and staircase tables: the same or the next value
  // again and again, which no lane sees, each value being new to it).
  static constexpr int kSteps = 1;
  static constexpr int kModels = kLanes + kSteps + 1;
  // What changes from byte to byte, held apart from the tables of counts
  // while bytes are coded, so that the counts' stores (bytes may alias
  // anything) do not send it back to memory after each.
  struct Mix {
    std::array<float, kModels> weights;
    std::array<uint16_t, kSteps> stepTotals;
    uint32_t history;
    uint8_t* counts;
    uint16_t* totals;
    uint8_t* steps;
  };
  Mix mix();
  void keep(const Mix& mix);
  float code(uint8_t b, Mix& mix);
  std::vector<uint8_t> counts_;                        // [lane][context byte][byte]
  std::vector<uint16_t> totals_;                       // [lane][context byte]
  std::array<uint8_t, size_t{kSteps} * 256> steps_{};  // [step][difference]
  std::array<uint16_t, kSteps> stepTotals_{};          // [step]
  std::array<float, kModels> weights_{};               // lanes, steps, no structure
  uint32_t history_ = 0;                               // the last four bytes, the latest lowest
};

// The background at one width: the lanes' bits mixed with a byte model
// whose context is the byte one row above (the same field of the record
// before, in a table of records of that size), which learns within the
// stretch it codes. A picture must code shorter than this, so that tables
// whose columns hold like bytes row after row are no pictures for that
// alone; a picture's rows differ in a few bits, which bytes as symbols do
// not see.
class RowLagCoder {
 public:
  // withChanges: beside the bytes below each byte, how each byte changes
  // from the one above: the bits it flips and the step it takes.
  explicit RowLagCoder(bool withChanges = true);
  // Forgets what it learned (cheaply: each context is cleared when next used).
  void reset();
  // The bits for byte b below byte above, given its bits under the lanes.
  float code(uint8_t b, uint8_t above, float laneBits);
  // The same as a probability, given the lanes' probability of b.
  float probability(uint8_t b, uint8_t above, float laneProbability);

 private:
  std::vector<uint8_t> counts_;  // [above][byte]
  std::array<uint16_t, 256> totals_{};
  std::array<uint32_t, 256> stamps_{};
  uint32_t stamp_ = 1;
  // How a byte changes from the one above, counted in no context: the bits
  // it flips (the fields of a record, an unrolled loop's instructions, that
  // change in the same bits row after row) and the step it takes (b - above:
  // a sorted table's numbers, that grow by like steps).
  bool withChanges_;
  std::array<uint8_t, size_t{2} * 256> changes_{};  // [flips, steps][change]
  std::array<uint16_t, 2> changeTotals_{};
  std::array<float, 4> weights_{};  // the row model, the flips, the steps, the lanes
};

}  // namespace finder
