// The word indexes: patterns of at least 2W - 1 bytes, for a word size W of
// 8 (patterns of 15 bytes or more) or 4 (patterns of 7 to 14 bytes), found
// by reading one W-byte word at every offset divisible by W. Whatever the
// offset o of an occurrence, exactly one such word lies inside the pattern
// bytes [s, s + 2W - 1), at pattern offset s to s + W - 1. So each pattern
// registers the W windows of one such region (its "group", starting at s)
// and the scan meets every occurrence at exactly one word, its detection
// word roundUp(o + s). Detection words grow with o, so the first word at
// which a candidate verifies holds the first occurrence (the least of its
// candidates: a periodic pattern can verify twice there).
//
// Flash images and pictures are full of 0x00 and 0xFF: a window of W equal
// bytes would be looked up at every word of every erased area. Groups are
// therefore chosen where the bytes are varied, and uniform windows never go
// into the table. A uniform word in the image is instead the start of a run:
// the run is measured once, skipped, and offered to the few patterns whose
// group had to include a uniform window. Such a pattern's uniform windows lie
// in one run of its own bytes (two runs of W do not fit in 2W - 1 bytes), and
// where that run is bounded by other bytes the image run must match it
// exactly, which pins the occurrence to a single candidate. That candidate
// is never later than one that a word after the run would still find: such an
// earlier occurrence would have to start or end its own run inside this one.
//
// One pass of 8-byte words (WordScan) serves both word sizes: W = 8 looks at
// each word, W = 4 at its two halves. Internal to the core's search.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/filtermarks.h"
#include "core/patternindex.h"

namespace core::patternindex {

// The index of one word size. Its members are defined in wordindex.cpp and
// used there, through WordScan.
template <typename Word>
class WordIndex {
 public:
  static constexpr size_t kWidth = sizeof(Word);
  static constexpr size_t kGroup = 2 * kWidth - 1;  // also the shortest pattern served
  // A group with at most this many 0x00/0xFF bytes is taken at once.
  static constexpr uint32_t kGoodEnough = kWidth / 4;
  static constexpr size_t kLookFurther = 64;

  explicit WordIndex(std::vector<Unique>& unique) : unique_(unique) {}
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // Before add(): report every occurrence to every (it outlives the index).
  void reportEvery(const EveryOccurrence* every) { every_ = every; }
  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }

  static Word load(const uint8_t* p) {
    Word w;
    std::memcpy(&w, p, kWidth);
    return w;
  }
  static bool uniform(Word w) { return w == std::rotr(w, 8); }
  static uint64_t roundUp(uint64_t x) { return (x + kWidth - 1) & ~uint64_t{kWidth - 1}; }
  static uint64_t roundDown(uint64_t x) { return x & ~uint64_t{kWidth - 1}; }

  // Every occurrence that starts in [begin, end) has its detection word in
  // [firstWord, lastWord]. REQUIRES: n >= kWidth.
  uint64_t firstWord(uint64_t begin) const { return roundUp(begin + groupMin_); }
  uint64_t lastWord(uint64_t end, uint64_t n) const {
    return std::min(roundUp(end - 1 + groupMax_), roundDown(n - kWidth));
  }
  // A new piece: runs are offered again, for the new range of starts.
  void startPiece() { offeredRun_ = kNone; }
  // Whether the word may be a key (no branch: callers combine several).
  bool mayBeKey(Word w) const {
    return (filterPasses(filterBits_, filterShift_, filterHash(w)) & 1) != 0;
  }
  // The filter's hash, 32 bits whose top bits pick the bit: that of a half
  // word, and of a word the two halves' hashes by different factors mixed,
  // so that the vector scan (filtermarks.h) computes both for eight words at
  // a time.
  static uint32_t filterHash(Word w) {
    if constexpr (sizeof(Word) == 8) {
      return static_cast<uint32_t>(w) * kFilterMulLow ^
             static_cast<uint32_t>(w >> 32) * kFilterMulHigh;
    } else {
      return w * kFilterMulLow;
    }
  }
  const uint64_t* filterBits() const { return filterBits_; }
  unsigned filterShift() const { return filterShift_; }
  // A word that is not uniform: the filter, then the table. True when the
  // table was consulted (something may have been found).
  bool probe(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a, Word w) {
    if (!mayBeKey(w)) return false;
    lookup(h, n, begin, end, a, w);
    return true;
  }
  bool hasRuns(uint8_t value) const { return hasRuns_[value]; }
  // An image run [runStart, runEnd) of value that holds a uniform word.
  void run(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint8_t value,
           uint64_t runStart, uint64_t runEnd) {
    if (!hasRuns_[value] || runStart == offeredRun_) return;
    offeredRun_ = runStart;
    offerRun(h, n, begin, end, value, runStart, runEnd);
  }

 private:
  struct Window {
    uint32_t pattern;
    uint32_t offset;  // within the pattern
  };
  struct Slot {
    uint64_t key = 0;
    uint32_t begin = 0;
    uint32_t count = 0;  // 0: an empty slot
  };
  // A pattern's run of equal bytes [start, end) that its group rests on.
  struct RunRegistration {
    uint32_t pattern;
    uint32_t start;
    uint32_t end;
    uint32_t length() const { return end - start; }
  };
  struct RunTable {
    std::vector<RunRegistration> bounded;  // by length; the image run must match exactly
    std::vector<RunRegistration> open;     // at a pattern edge; by length, a minimum
  };

  static uint64_t hashOf(Word w) { return static_cast<uint64_t>(w) * kMul; }

  size_t chooseGroup(const uint8_t* b, size_t length);
  static size_t firstVariedGroup(const uint8_t* b, size_t length);
  static size_t fewestFlats(const uint8_t* b, size_t length, size_t from);
  size_t restingOnARun(const uint8_t* b, size_t length);
  const Slot* findSlot(uint64_t key) const;
  void record(uint32_t p, uint64_t o);
  void retire(uint32_t p);
  void lookup(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a, Word w);
  void buildFilter(size_t keys);
  void pinRunWords();
  void offerRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint8_t value,
                uint64_t runStart, uint64_t runEnd);

  std::vector<Unique>& unique_;
  const EveryOccurrence* every_ = nullptr;
  size_t remaining_ = 0;
  std::vector<Window> windows_;                                 // until finish()
  std::vector<uint64_t> filter_ = std::vector<uint64_t>(1, 0);  // passes nothing until built
  // Filter bits never cleared, as a filter: those of several keys, and those
  // of the uniform words that the scan must stop at.
  std::vector<uint64_t> kept_;
  // For each window in the order added: its pattern and its slot; for each
  // pattern, its first window.
  std::vector<uint32_t> windowsOf_, windowSlot_, firstWindow_;
  unsigned filterShift_ = 26;  // 32 - the filter's bits
  std::vector<Slot> slots_;
  std::vector<uint32_t> live_;  // a slot's entries whose pattern is not found yet
  unsigned slotShift_ = 64;
  std::vector<Window> entries_;
  uint64_t groupMin_ = kNone;
  uint64_t groupMax_ = 0;
  // Only the values that some group rests on have a table: most have none.
  std::vector<RunTable> runs_;
  std::array<uint8_t, 256> runTableOf_{};  // index into runs_ where hasRuns_
  std::array<bool, 256> hasRuns_{};
  std::vector<uint32_t> runStartOf_, runEndOf_;  // scratch of chooseGroup
  uint64_t offeredRun_ = kNone;                  // start of the run offered last in this piece
  const uint64_t* filterBits_ = filter_.data();
};

// Both word indexes and the one pass of 8-byte words that feeds them.
class WordScan {
 public:
  using Wide = WordIndex<uint64_t>;
  using Narrow = WordIndex<uint32_t>;

  explicit WordScan(std::vector<Unique>& unique)
      : unique_(unique), wide_(unique), narrow_(unique) {}

  void reportEvery(const EveryOccurrence* every) {
    wide_.reportEvery(every);
    narrow_.reportEvery(every);
  }
  // REQUIRES: the pattern has at least Narrow::kGroup bytes.
  void add(uint32_t p);
  void finish();
  bool done() const { return wide_.done() && narrow_.done(); }
  // Considers the occurrences that start in [begin, end) of h[0, n).
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  template <bool kWide, bool kNarrow>
  uint64_t wordLoop(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
                    uint64_t stop);
  uint64_t wholeRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
                    uint8_t value);
  void halfRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
               uint8_t value);
  // Sets [runStart_, runEnd_) to the run of value through byte at.
  void measureRun(const uint8_t* h, uint64_t n, uint64_t at, uint8_t value) {
    if (h != runImage_ || value != runValue_ || at < runStart_ || at >= runEnd_) {
      measureNewRun(h, n, at, value);
    }
  }
  void measureNewRun(const uint8_t* h, uint64_t n, uint64_t at, uint8_t value);

  std::vector<Unique>& unique_;
  Wide wide_;
  Narrow narrow_;
  // The image run measured last: [runStart_, runEnd_) of runValue_ in runImage_.
  const uint8_t* runImage_ = nullptr;
  uint64_t runStart_ = 0;
  uint64_t runEnd_ = 0;
  uint8_t runValue_ = 0;
};

}  // namespace core::patternindex
