#include "patternsearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORE_HAVE_X86_SIMD 1
#endif
#include <string.h>  // memmem
#include <limits>
#include <unordered_map>

#include "elementtable.h"
#include "flashfile.h"
#include "mathconv.h"

namespace core {

int64_t findFirst(std::span<const uint8_t> haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return -1;
  const void* hit = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
  if (hit == nullptr) return -1;
  return static_cast<const uint8_t*>(hit) - haystack.data();
}

std::string FindPattern(const std::string& patternHex, const std::string& path, Status* readError) {
  if (readError != nullptr) *readError = Status::Ok();
  std::string pattern = hexToBytes(patternHex);
  MappedFile file;
  if (!file.open(path).ok()) return std::string(kNotSearchedYet);
  int64_t at;
  if (pattern.size() < 3) {
    at = findFirst(file.bytes(), pattern);  // memmem is at its best on one or two bytes
  } else {
    // Pictures begin with white rows, where memmem stalls: the word scan of
    // the search of all elements skips them.
    MultiPatternSearcher searcher({std::move(pattern)});
    searcher.scan(file.bytes(), 0, file.size());
    at = searcher.offsetOf(0);
  }
  if (Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    if (readError != nullptr) *readError = std::move(unchanged);
    return std::string(kNotSearchedYet);
  }
  return at < 0 ? std::string(kNotFound) : hexOffset(static_cast<uint64_t>(at));
}

// How the search of many patterns works.
//
// Patterns of at least 2W - 1 bytes, for a word size W of 8 (or 4 for
// patterns of 7 to 14 bytes): the scan reads one W-byte word at every offset
// divisible by W. Whatever the offset o of an occurrence, exactly one such
// word lies inside the pattern bytes [s, s + 2W - 1), at pattern offset s to
// s + W - 1. So each pattern registers the W windows of one such region (its
// "group", starting at s) and the scan meets every occurrence at exactly one
// word, its detection word roundUp(o + s). Detection words grow with o, so the
// first word at which a candidate verifies holds the first occurrence (the
// least of its candidates: a periodic pattern can verify twice there).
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
// One pass of 8-byte words serves both word sizes: W = 8 looks at each word,
// W = 4 at its two halves.
//
// Up to 32 patterns of 3 to 14 bytes go instead by a three-byte fingerprint
// that AVX2 tests at 32 offsets at once (FingerprintIndex); with more of them
// the fingerprints would pass too often. Patterns of 2 to 6 bytes otherwise
// are anchored on their most varied two bytes and checked at every offset
// behind an exact 64 Ki-bit filter; one-byte patterns use memchr.
//
// A single search or a few patterns over a small image cost little more than
// building the index, so the tables are sized by the patterns that use them
// and made only when some pattern does: the buckets of pairs and the tables
// of runs hold only the pairs and byte values in use.
namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

bool isFlat(uint8_t b) { return b == 0x00 || b == 0xFF; }
// Each of the eight bytes 0x00 or 0xFF: all bits of a byte alike.
bool allFlat(uint64_t w) { return ((w ^ (w << 1)) & 0xFEFEFEFEFEFEFEFEULL) == 0; }

struct Unique {
  std::string bytes;
  int64_t found = -1;
  uint32_t anchor = 0;  // the group start, or where the anchor or fingerprint lies
};

// A candidate is worth comparing when it starts in the range being scanned,
// fits the image, and would improve on what is known.
bool verifies(const Unique& u, uint64_t o, const uint8_t* h, uint64_t n, uint64_t begin,
              uint64_t end) {
  if (o < begin || o >= end) return false;
  if (u.found >= 0 && static_cast<uint64_t>(u.found) <= o) return false;
  const size_t length = u.bytes.size();
  if (length > n || o > n - length) return false;
  return std::memcmp(h + o, u.bytes.data(), length) == 0;
}

template <typename Word>
class WordIndex {
 public:
  static constexpr size_t kWidth = sizeof(Word);
  static constexpr size_t kGroup = 2 * kWidth - 1;  // also the shortest pattern served
  // A group with at most this many 0x00/0xFF bytes is taken at once.
  static constexpr uint32_t kGoodEnough = kWidth / 4;
  static constexpr size_t kLookFurther = 256;

  explicit WordIndex(std::vector<Unique>& unique) : unique_(unique) {}
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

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
    const uint64_t bit = hashOf(w) >> filterShift_;
    return ((filterBits_[bit >> 6] >> (bit & 63)) & 1) != 0;
  }
  // A word that is not uniform: the filter, then the table. True when the
  // table was consulted (something may have been found).
  bool probe(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a, Word w) {
    if (!mayBeKey(w)) return false;
    lookup(h, n, begin, end, a, w);
    return true;
  }
  bool hasRuns(uint8_t value) const { return hasRuns_[value]; }
  bool hasAnyRuns() const { return hasAnyRuns_; }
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
  const Slot* findSlot(uint64_t key) const;
  void record(uint32_t p, uint64_t o);
  void retire(uint32_t p);
  void lookup(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a, Word w);
  void offerRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint8_t value,
                uint64_t runStart, uint64_t runEnd);

  std::vector<Unique>& unique_;
  size_t remaining_ = 0;
  std::vector<Window> windows_;                                 // until finish()
  std::vector<uint64_t> filter_ = std::vector<uint64_t>(1, 0);  // passes nothing until built
  std::unordered_map<uint64_t, uint32_t> sharedBits_;           // filter bits of several live keys
  unsigned filterShift_ = 58;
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
  bool hasAnyRuns_ = false;
  std::vector<uint32_t> runStartOf_, runEndOf_;  // scratch of chooseGroup
  uint64_t offeredRun_ = kNone;                  // start of the run offered last in this piece
  const uint64_t* filterBits_ = filter_.data();
};

// The group with the fewest 0x00/0xFF bytes among those without a uniform
// window, found in one pass that stops at a good one; failing that, the group
// that rests on a run bounded by other bytes, then on any run. Any group
// gives exact results; the choice only decides how often words are looked up.
template <typename Word>
size_t WordIndex<Word>::chooseGroup(const uint8_t* b, size_t length) {
  // Pictures often begin with white or black rows: groups that hold only
  // 0x00/0xFF bytes are the worst there are, so the search starts at the
  // first group that reaches a different byte.
  size_t firstVaried = 0;
  while (firstVaried + 8 <= length && allFlat(WordIndex<uint64_t>::load(b + firstVaried))) {
    firstVaried += 8;
  }
  while (firstVaried < length && isFlat(b[firstVaried])) ++firstVaried;
  const size_t from =
      firstVaried + 1 >= kGroup ? std::min(firstVaried + 1 - kGroup, length - kGroup) : 0;
  size_t best = kNone;
  uint32_t bestFlats = std::numeric_limits<uint32_t>::max();
  uint32_t flats = 0;
  uint32_t runLength = 0;
  int64_t lastUniformEnd = -1;  // last index that ends a uniform window
  for (size_t e = from; e < length; ++e) {
    runLength = (e > from && b[e] == b[e - 1]) ? runLength + 1 : 1;
    if (runLength >= kWidth) lastUniformEnd = static_cast<int64_t>(e);
    flats += isFlat(b[e]) ? 1 : 0;
    if (e + 1 < from + kGroup) continue;
    const size_t s = e + 1 - kGroup;
    if (s > from) flats -= isFlat(b[s - 1]) ? 1 : 0;
    if (lastUniformEnd >= static_cast<int64_t>(s + kWidth - 1)) continue;
    if (flats < bestFlats) {
      bestFlats = flats;
      best = s;
      if (flats <= kGoodEnough) break;
    }
    // Long pictures: a little further on is as good as anywhere.
    if (best != kNone && s > best + kLookFurther) break;
  }
  if (best != kNone) return best;

  // Every group holds a uniform window, and each such window covers the
  // group's byte s + W - 1: the run through that byte is the one to rest on.
  runStartOf_.resize(length);
  runEndOf_.resize(length);
  for (size_t i = 0; i < length; ++i) {
    runStartOf_[i] = (i > 0 && b[i] == b[i - 1]) ? runStartOf_[i - 1] : static_cast<uint32_t>(i);
  }
  for (size_t i = length; i-- > 0;) {
    runEndOf_[i] =
        (i + 1 < length && b[i] == b[i + 1]) ? runEndOf_[i + 1] : static_cast<uint32_t>(i + 1);
  }
  uint64_t bestScore = kNone;
  flats = 0;
  for (size_t e = 0; e < length; ++e) {
    flats += isFlat(b[e]) ? 1 : 0;
    if (e + 1 < kGroup) continue;
    const size_t s = e + 1 - kGroup;
    if (s > 0) flats -= isFlat(b[s - 1]) ? 1 : 0;
    const size_t through = s + kWidth - 1;
    const bool bounded = runStartOf_[through] > 0 && runEndOf_[through] < length;
    const uint64_t score = flats + (bounded ? 1000 : 2000);
    if (score < bestScore) {
      bestScore = score;
      best = s;
    }
  }
  return best;
}

template <typename Word>
void WordIndex<Word>::add(uint32_t p) {
  Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  const size_t length = u.bytes.size();
  const size_t best = chooseGroup(b, length);
  u.anchor = static_cast<uint32_t>(best);
  groupMin_ = std::min<uint64_t>(groupMin_, best);
  groupMax_ = std::max<uint64_t>(groupMax_, best);
  ++remaining_;

  bool registeredRun = false;
  for (size_t j = 0; j < kWidth; ++j) {
    const size_t at = best + j;
    if (!uniform(load(b + at))) {
      windows_.push_back(Window{p, static_cast<uint32_t>(at)});
      continue;
    }
    if (registeredRun) continue;
    size_t start = at;
    while (start > 0 && b[start - 1] == b[at]) --start;
    size_t end = at + kWidth;
    while (end < length && b[end] == b[at]) ++end;
    const RunRegistration reg{p, static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
    if (!hasRuns_[b[at]]) {
      runTableOf_[b[at]] = static_cast<uint8_t>(runs_.size());
      runs_.emplace_back();
      hasRuns_[b[at]] = true;
    }
    RunTable& table = runs_[runTableOf_[b[at]]];
    (start > 0 && end < length ? table.bounded : table.open).push_back(reg);
    hasAnyRuns_ = true;
    registeredRun = true;
  }
}

template <typename Word>
void WordIndex<Word>::finish() {
  for (RunTable& table : runs_) {
    auto byLength = [](const RunRegistration& x, const RunRegistration& y) {
      return x.length() < y.length();
    };
    std::sort(table.bounded.begin(), table.bounded.end(), byLength);
    std::sort(table.open.begin(), table.open.end(), byLength);
  }
  if (windows_.empty()) return;

  // Keys into an open-addressing table, then each key's windows laid out
  // together (a counting sort by slot).
  unsigned slotBits = 4;
  while ((size_t{1} << slotBits) < windows_.size() * 3 / 2) ++slotBits;
  slots_.assign(size_t{1} << slotBits, Slot{});
  slotShift_ = 64 - slotBits;
  const size_t mask = slots_.size() - 1;
  std::vector<uint32_t> slotOf(windows_.size());
  size_t keys = 0;
  for (size_t i = 0; i < windows_.size(); ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(unique_[windows_[i].pattern].bytes.data());
    const Word w = load(b + windows_[i].offset);
    size_t slot = hashOf(w) >> slotShift_;
    while (slots_[slot].count != 0 && slots_[slot].key != w) slot = (slot + 1) & mask;
    if (slots_[slot].count++ == 0) {
      slots_[slot].key = w;
      ++keys;
    }
    slotOf[i] = static_cast<uint32_t>(slot);
  }
  uint32_t total = 0;
  for (Slot& slot : slots_) {
    slot.begin = total;
    total += slot.count;
  }
  live_.assign(slots_.size(), 0);  // counts the windows placed, then the live ones
  entries_.resize(windows_.size());
  for (size_t i = 0; i < windows_.size(); ++i) {
    entries_[slots_[slotOf[i]].begin + live_[slotOf[i]]++] = windows_[i];
  }
  std::vector<Window>().swap(windows_);

  // About 64 filter bits per key, at most 128 KiB: a word that is no key
  // rarely passes, and the filter stays in the second-level cache. Measured:
  // 16 bits a key cost more in lookups of the table than they saved in
  // cache, and a filter beyond the second-level cache costs more than both.
  // At least 4 Ki bits (512 bytes): a single search of 6 MiB runs no slower
  // than with 32 Ki, and small jobs clear less.
  unsigned filterBits = 12;
  while ((size_t{1} << filterBits) < keys * 64 && filterBits < 20) ++filterBits;
  filter_.assign((size_t{1} << filterBits) / 64, 0);
  filterBits_ = filter_.data();
  filterShift_ = 64 - filterBits;
  for (const Slot& slot : slots_) {
    if (slot.count == 0) continue;
    const uint64_t bit = hashOf(static_cast<Word>(slot.key)) >> filterShift_;
    uint64_t& bits = filter_[bit >> 6];
    const uint64_t mask = uint64_t{1} << (bit & 63);
    if ((bits & mask) != 0) {
      auto [it, inserted] = sharedBits_.try_emplace(bit, 1);
      ++it->second;
    }
    bits |= mask;
  }
}

template <typename Word>
const typename WordIndex<Word>::Slot* WordIndex<Word>::findSlot(uint64_t key) const {
  if (slots_.empty()) return nullptr;
  size_t slot = hashOf(static_cast<Word>(key)) >> slotShift_;
  while (slots_[slot].count != 0) {
    if (slots_[slot].key == key) return &slots_[slot];
    slot = (slot + 1) & (slots_.size() - 1);
  }
  return nullptr;
}

template <typename Word>
void WordIndex<Word>::record(uint32_t p, uint64_t o) {
  Unique& u = unique_[p];
  if (u.found >= 0) {
    u.found = std::min<int64_t>(u.found, static_cast<int64_t>(o));
    return;
  }
  u.found = static_cast<int64_t>(o);
  retire(p);
}

// A found pattern's windows stop drawing lookups: once no live pattern uses a
// key, its filter bit is cleared unless another key shares it.
template <typename Word>
void WordIndex<Word>::retire(uint32_t p) {
  --remaining_;
  const Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  for (size_t j = 0; j < kWidth; ++j) {
    const Word w = load(b + u.anchor + j);
    if (uniform(w)) continue;
    const Slot* slot = findSlot(static_cast<uint64_t>(w));
    if (slot == nullptr) continue;
    uint32_t& live = live_[static_cast<size_t>(slot - slots_.data())];
    if (live == 0 || --live != 0) continue;
    const uint64_t bit = hashOf(w) >> filterShift_;
    if (const auto shared = sharedBits_.find(bit); shared != sharedBits_.end()) {
      if (--shared->second == 1) sharedBits_.erase(shared);
      continue;
    }
    filter_[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
  }
}

template <typename Word>
__attribute__((noinline)) void WordIndex<Word>::lookup(const uint8_t* h, uint64_t n, uint64_t begin,
                                                       uint64_t end, uint64_t a, Word w) {
  const Slot* slot = findSlot(static_cast<uint64_t>(w));
  if (slot == nullptr) return;
  // Entries of patterns found already fail verifies() at once.
  for (uint32_t e = slot->begin; e < slot->begin + slot->count; ++e) {
    const Window& entry = entries_[e];
    if (a < entry.offset) continue;
    const uint64_t o = a - entry.offset;
    if (verifies(unique_[entry.pattern], o, h, n, begin, end)) record(entry.pattern, o);
  }
}

template <typename Word>
void WordIndex<Word>::offerRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end,
                               uint8_t value, uint64_t runStart, uint64_t runEnd) {
  const RunTable& table = runs_[runTableOf_[value]];
  const uint64_t runLength = runEnd - runStart;
  const auto lower = std::lower_bound(
      table.bounded.begin(), table.bounded.end(), runLength,
      [](const RunRegistration& reg, uint64_t length) { return reg.length() < length; });
  const auto upper = std::upper_bound(
      lower, table.bounded.end(), runLength,
      [](uint64_t length, const RunRegistration& reg) { return length < reg.length(); });
  for (auto it = lower; it != upper; ++it) {
    if (unique_[it->pattern].found >= 0 || runStart < it->start) continue;
    const uint64_t o = runStart - it->start;
    if (verifies(unique_[it->pattern], o, h, n, begin, end)) record(it->pattern, o);
  }
  for (const RunRegistration& reg : table.open) {
    if (reg.length() > runLength) break;
    const Unique& u = unique_[reg.pattern];
    if (u.found >= 0) continue;
    uint64_t o;
    if (reg.start == 0 && reg.end == u.bytes.size()) {
      // Nothing but this byte: the first place in the run from which it fits.
      o = std::max(runStart, begin);
      if (o + u.bytes.size() > runEnd) continue;
    } else if (reg.start == 0) {
      o = runEnd - reg.end;  // the image run ends where the pattern's does
    } else {
      if (runStart < reg.start) continue;
      o = runStart - reg.start;  // it starts where the pattern's does
    }
    if (verifies(u, o, h, n, begin, end)) record(reg.pattern, o);
  }
}

// Patterns of one to six bytes, tried at every offset.
class ShortIndex {
 public:
  explicit ShortIndex(std::vector<Unique>& unique) : unique_(unique) {}

  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  // The patterns anchored on one pair: pairEntries_[begin, end).
  struct Bucket {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t live = 0;  // those not found yet
  };
  struct PairSlot {
    uint32_t key = 0;  // the pair + 1; 0: an empty slot
    uint32_t bucket = 0;
  };

  static uint32_t pairAt(const uint8_t* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }
  uint32_t slotOf(uint32_t pair) const { return (pair * 0x9E3779B1u) >> slotShift_; }
  // REQUIRES: pair is the anchor of some pattern (its filter bit was set).
  uint32_t bucketOf(uint32_t pair) const {
    const size_t mask = pairSlots_.size() - 1;
    size_t slot = slotOf(pair);
    while (pairSlots_[slot].key != pair + 1) slot = (slot + 1) & mask;
    return pairSlots_[slot].bucket;
  }
  void recordSingle(uint32_t p, uint64_t o);
  void recordAnchored(uint32_t p, uint64_t o, uint32_t bucket, uint32_t pair);

  std::vector<Unique>& unique_;
  size_t remaining_ = 0;
  std::vector<uint32_t> singles_;                        // one-byte patterns
  std::vector<std::pair<uint16_t, uint32_t>> anchored_;  // until finish()
  // Exact, one bit a pair (8 KiB), and only there once a pattern has a pair:
  // erased areas test the pairs 0x0000 and 0xFFFF at every offset, and a
  // hashed filter that let one of them through would look up every one.
  std::vector<uint64_t> pairFilter_;
  std::vector<uint32_t> pairEntries_;  // patterns by anchor pair
  std::vector<Bucket> buckets_;        // one a pair in use
  std::vector<PairSlot> pairSlots_;    // pair -> bucket, open addressing
  unsigned slotShift_ = 32;
  size_t pairsRemaining_ = 0;
  uint64_t anchorMax_ = 0;
};

void ShortIndex::add(uint32_t p) {
  ++remaining_;
  Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  if (u.bytes.size() == 1) {
    singles_.push_back(p);
    return;
  }
  // The most varied pair: two different bytes, neither 0x00 nor 0xFF.
  size_t best = 0;
  int bestScore = 1 << 20;
  for (size_t k = 0; k + 1 < u.bytes.size(); ++k) {
    const int score =
        (isFlat(b[k]) ? 1 : 0) + (isFlat(b[k + 1]) ? 1 : 0) + (b[k] == b[k + 1] ? 2 : 0);
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  u.anchor = static_cast<uint32_t>(best);
  anchorMax_ = std::max<uint64_t>(anchorMax_, best);
  anchored_.emplace_back(static_cast<uint16_t>(pairAt(b + best)), p);
  ++pairsRemaining_;
}

// The buckets come from the sorted patterns and are found through a hash
// table of twice their number: building costs what the patterns need, not a
// table of all 65,536 pairs.
void ShortIndex::finish() {
  if (anchored_.empty()) return;
  std::sort(anchored_.begin(), anchored_.end());
  pairFilter_.assign(65536 / 64, 0);
  pairEntries_.reserve(anchored_.size());
  for (size_t i = 0; i < anchored_.size(); ++i) {
    const uint16_t pair = anchored_[i].first;
    if (i == 0 || pair != anchored_[i - 1].first) {
      const auto at = static_cast<uint32_t>(i);
      buckets_.push_back(Bucket{at, at, 0});
      pairFilter_[pair >> 6] |= uint64_t{1} << (pair & 63);
    }
    ++buckets_.back().end;
    ++buckets_.back().live;
    pairEntries_.push_back(anchored_[i].second);
  }
  unsigned slotBits = 2;
  while ((size_t{1} << slotBits) < buckets_.size() * 2) ++slotBits;
  pairSlots_.assign(size_t{1} << slotBits, PairSlot{});
  slotShift_ = 32 - slotBits;
  const size_t mask = pairSlots_.size() - 1;
  for (uint32_t k = 0; k < buckets_.size(); ++k) {
    const uint32_t pair = anchored_[buckets_[k].begin].first;
    size_t slot = slotOf(pair);
    while (pairSlots_[slot].key != 0) slot = (slot + 1) & mask;
    pairSlots_[slot] = PairSlot{pair + 1, k};
  }
  std::vector<std::pair<uint16_t, uint32_t>>().swap(anchored_);
}

void ShortIndex::recordSingle(uint32_t p, uint64_t o) {
  unique_[p].found = static_cast<int64_t>(o);
  --remaining_;
}

// One anchor a pattern: its first hit is its first occurrence.
void ShortIndex::recordAnchored(uint32_t p, uint64_t o, uint32_t bucket, uint32_t pair) {
  unique_[p].found = static_cast<int64_t>(o);
  --remaining_;
  --pairsRemaining_;
  if (--buckets_[bucket].live == 0) pairFilter_[pair >> 6] &= ~(uint64_t{1} << (pair & 63));
}

void ShortIndex::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  if (remaining_ == 0) return;
  for (uint32_t p : singles_) {
    if (unique_[p].found >= 0) continue;
    const void* hit = std::memchr(h + begin, static_cast<uint8_t>(unique_[p].bytes[0]),
                                  static_cast<size_t>(end - begin));
    if (hit == nullptr) continue;
    recordSingle(p, static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - h));
  }
  if (pairsRemaining_ == 0 || n < 2) return;
  const uint64_t last = std::min(end - 1 + anchorMax_, n - 2);
  const uint64_t* filter = pairFilter_.data();
  for (uint64_t i = begin; i <= last; ++i) {
    const uint32_t pair = pairAt(h + i);
    if (((filter[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
    const uint32_t k = bucketOf(pair);
    for (uint32_t e = buckets_[k].begin; e < buckets_[k].end; ++e) {
      const uint32_t p = pairEntries_[e];
      const Unique& u = unique_[p];
      if (i < u.anchor || u.found >= 0) continue;
      if (verifies(u, i - u.anchor, h, n, begin, end)) recordAnchored(p, i - u.anchor, k, pair);
    }
    if (pairsRemaining_ == 0) return;
  }
}

// A few short patterns at once, 32 offsets a step (AVX2): each pattern has a
// three-byte fingerprint and a bucket of eight. For each fingerprint byte two
// tables of sixteen entries, by the byte's low and by its high four bits,
// give the buckets that may accept it; an offset is a candidate for the
// buckets that accept all three of its bytes. Patterns that are found leave
// the tables, so the candidates thin out as the search goes on.
class FingerprintIndex {
 public:
  static constexpr size_t kMaxPatterns = 32;
  static constexpr size_t kPrint = 3;

  static bool available() {
#ifdef CORE_HAVE_X86_SIMD
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
  }

  explicit FingerprintIndex(std::vector<Unique>& unique) : unique_(unique) {}

  // REQUIRES: the pattern has at least kPrint bytes, not all equal.
  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  using Tables = std::array<std::array<uint8_t, 32>, kPrint>;

  void rebuild();
  static bool allEqual(const uint8_t* at) {
    for (size_t i = 1; i < kPrint; ++i) {
      if (at[i] != at[0]) return false;
    }
    return true;
  }
  uint8_t accepts(const uint8_t* at) const {
    if (allEqual(at)) return 0;
    uint8_t buckets = 0xFF;
    for (size_t i = 0; i < kPrint; ++i) buckets &= low_[i][at[i] & 15] & high_[i][at[i] >> 4];
    return buckets;
  }
  void candidates(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t q,
                  uint8_t buckets);
  void scanWide(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t& q,
                uint64_t last);

  std::vector<Unique>& unique_;
  std::vector<uint32_t> members_;
  std::array<std::vector<uint32_t>, 8> buckets_;
  alignas(32) Tables low_{};
  alignas(32) Tables high_{};
  uint64_t anchorMax_ = 0;
  size_t remaining_ = 0;
  bool changed_ = false;  // the tables lost a pattern since they were loaded
};

void FingerprintIndex::add(uint32_t p) {
  Unique& u = unique_[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  // The most varied three bytes: few 0x00/0xFF, neighbours that differ.
  size_t best = 0;
  int bestScore = 1 << 20;
  for (size_t k = 0; k + kPrint <= u.bytes.size(); ++k) {
    if (allEqual(b + k)) continue;  // the scan skips these
    int score = 0;
    for (size_t i = 0; i < kPrint; ++i) score += isFlat(b[k + i]) ? 2 : 0;
    for (size_t i = 1; i < kPrint; ++i) score += b[k + i] == b[k + i - 1] ? 1 : 0;
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  u.anchor = static_cast<uint32_t>(best);
  anchorMax_ = std::max<uint64_t>(anchorMax_, best);
  members_.push_back(p);
  ++remaining_;
}

void FingerprintIndex::finish() {
  // Neighbouring fingerprints share a bucket, so that its tables stay narrow.
  auto print = [this](uint32_t p) {
    const Unique& u = unique_[p];
    return std::string_view(u.bytes).substr(u.anchor, kPrint);
  };
  std::sort(members_.begin(), members_.end(),
            [&](uint32_t x, uint32_t y) { return print(x) < print(y); });
  for (size_t i = 0; i < members_.size(); ++i) {
    buckets_[i * buckets_.size() / members_.size()].push_back(members_[i]);
  }
  rebuild();
}

void FingerprintIndex::rebuild() {
  for (size_t i = 0; i < kPrint; ++i) {
    low_[i].fill(0);
    high_[i].fill(0);
  }
  for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    const auto bit = static_cast<uint8_t>(1u << bucket);
    for (uint32_t p : buckets_[bucket]) {
      const Unique& u = unique_[p];
      if (u.found >= 0) continue;
      for (size_t i = 0; i < kPrint; ++i) {
        const auto byte = static_cast<uint8_t>(u.bytes[u.anchor + i]);
        // Both 128-bit halves of a register look up the same table.
        low_[i][byte & 15] |= bit;
        low_[i][16 + (byte & 15)] |= bit;
        high_[i][byte >> 4] |= bit;
        high_[i][16 + (byte >> 4)] |= bit;
      }
    }
  }
  changed_ = true;
}

void FingerprintIndex::candidates(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end,
                                  uint64_t q, uint8_t buckets) {
  for (; buckets != 0; buckets &= static_cast<uint8_t>(buckets - 1)) {
    for (uint32_t p : buckets_[std::countr_zero(buckets)]) {
      Unique& u = unique_[p];
      if (u.found >= 0 || q < u.anchor) continue;
      // One fingerprint a pattern: its first verified candidate is the first.
      if (!verifies(u, q - u.anchor, h, n, begin, end)) continue;
      u.found = static_cast<int64_t>(q - u.anchor);
      --remaining_;
      rebuild();
    }
  }
}

#ifdef CORE_HAVE_X86_SIMD
__attribute__((target("avx2"))) void FingerprintIndex::scanWide(const uint8_t* h, uint64_t n,
                                                                uint64_t begin, uint64_t end,
                                                                uint64_t& q, uint64_t last) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  // Set on the first step (changed_), before any use.
  __m256i low[kPrint] = {};
  __m256i high[kPrint] = {};
  changed_ = true;
  alignas(32) uint8_t found[32];
  // Each step reads 32 + kPrint - 1 bytes from q.
  for (; q <= last && q + 32 + kPrint - 1 <= n; q += 32) {
    if (changed_) {
      for (size_t i = 0; i < kPrint; ++i) {
        low[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_[i].data()));
        high[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_[i].data()));
      }
      changed_ = false;
    }
    __m256i buckets = _mm256_set1_epi8(-1);
    __m256i v[kPrint];
    for (size_t i = 0; i < kPrint; ++i) {
      v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + q + i));
      const __m256i lo = _mm256_and_si256(v[i], nibble);
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v[i], 4), nibble);
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(low[i], lo),
                                                           _mm256_shuffle_epi8(high[i], hi)));
    }
    // Equal bytes are no fingerprint (none is chosen so): runs would pass the
    // tables whenever two fingerprints mix to 0x00 or 0xFF.
    __m256i flat = _mm256_cmpeq_epi8(v[0], v[1]);
    for (size_t i = 2; i < kPrint; ++i) {
      flat = _mm256_and_si256(flat, _mm256_cmpeq_epi8(v[i - 1], v[i]));
    }
    auto hits = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, zero))) &
                ~static_cast<uint32_t>(_mm256_movemask_epi8(flat));
    if (hits == 0) continue;
    if (last - q < 31) hits &= (uint32_t{1} << (last - q + 1)) - 1;
    _mm256_store_si256(reinterpret_cast<__m256i*>(found), buckets);
    for (; hits != 0; hits &= hits - 1) {
      const int j = std::countr_zero(hits);
      candidates(h, n, begin, end, q + static_cast<uint64_t>(j), found[j]);
    }
    if (remaining_ == 0) return;
  }
}
#else
void FingerprintIndex::scanWide(const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t&, uint64_t) {
}
#endif

void FingerprintIndex::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  if (remaining_ == 0 || n < kPrint) return;
  // Fingerprints of occurrences that start in [begin, end) begin in [q, last].
  uint64_t q = begin;
  const uint64_t last = std::min(end - 1 + anchorMax_, n - kPrint);
  scanWide(h, n, begin, end, q, last);
  for (; q <= last && remaining_ != 0; ++q) {
    if (const uint8_t buckets = accepts(h + q); buckets != 0) {
      candidates(h, n, begin, end, q, buckets);
    }
  }
}

}  // namespace

struct MultiPatternSearcher::Impl {
  std::vector<Unique> unique;
  std::vector<uint64_t> uniqueOf;  // the caller's index -> unique index, kNone when empty
  WordIndex<uint64_t> wide{unique};
  WordIndex<uint32_t> narrow{unique};
  ShortIndex few{unique};
  FingerprintIndex prints{unique};
  // The image run measured last: [runStart, runEnd) of runValue in runImage.
  const uint8_t* runImage = nullptr;
  uint64_t runStart = 0;
  uint64_t runEnd = 0;
  uint8_t runValue = 0;

  explicit Impl(std::vector<std::string>&& patterns);
  void scanWords(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);
  template <bool kWide, bool kNarrow, bool kNarrowRuns>
  uint64_t wordLoop(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
                    uint64_t stop);
  uint64_t wholeRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
                    uint8_t value);
  void halfRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
               uint8_t value);
  // Sets [runStart, runEnd) to the run of value through byte at.
  void measureRun(const uint8_t* h, uint64_t n, uint64_t at, uint8_t value) {
    if (h != runImage || value != runValue || at < runStart || at >= runEnd) {
      measureNewRun(h, n, at, value);
    }
  }
  void measureNewRun(const uint8_t* h, uint64_t n, uint64_t at, uint8_t value);
};

// A run that reaches over pieces is measured once, not once a piece.
__attribute__((noinline)) void MultiPatternSearcher::Impl::measureNewRun(const uint8_t* h,
                                                                         uint64_t n, uint64_t at,
                                                                         uint8_t value) {
  const uint64_t w = value * 0x0101010101010101ULL;
  uint64_t e = at;
  while (e + 8 <= n && WordIndex<uint64_t>::load(h + e) == w) e += 8;
  while (e < n && h[e] == value) ++e;
  uint64_t s = at;
  while (s >= 8 && WordIndex<uint64_t>::load(h + s - 8) == w) s -= 8;
  while (s > 0 && h[s - 1] == value) --s;
  runImage = h;
  runValue = value;
  runStart = s;
  runEnd = e;
}

// A whole word of equal bytes: its run goes to both word sizes, and the scan
// goes on at the word that holds the run's first different byte.
__attribute__((noinline)) uint64_t MultiPatternSearcher::Impl::wholeRun(const uint8_t* h,
                                                                        uint64_t n, uint64_t begin,
                                                                        uint64_t end, uint64_t a,
                                                                        uint8_t value) {
  measureRun(h, n, a, value);
  if (!wide.done()) wide.run(h, n, begin, end, value, runStart, runEnd);
  if (!narrow.done()) narrow.run(h, n, begin, end, value, runStart, runEnd);
  return WordIndex<uint64_t>::roundDown(runEnd);
}

__attribute__((noinline)) void MultiPatternSearcher::Impl::halfRun(const uint8_t* h, uint64_t n,
                                                                   uint64_t begin, uint64_t end,
                                                                   uint64_t a, uint8_t value) {
  measureRun(h, n, a, value);
  narrow.run(h, n, begin, end, value, runStart, runEnd);
}

// The scan of 8-byte words for the word sizes still busy; returns the next
// word when it ends early because one of them has found all its patterns.
// Words outside an index's own range only yield candidates outside [begin,
// end), which are dropped, so both sizes share one range.
template <bool kWide, bool kNarrow, bool kNarrowRuns>
uint64_t MultiPatternSearcher::Impl::wordLoop(const uint8_t* h, uint64_t n, uint64_t begin,
                                              uint64_t end, uint64_t a, uint64_t stop) {
  using Wide = WordIndex<uint64_t>;
  using Narrow = WordIndex<uint32_t>;
  // A half word needs a look when it may be a key, or when it is uniform
  // and some narrow pattern rests on a run of its value.
  auto halfNeedsLook = [&](uint32_t w) -> bool {
    if constexpr (!kNarrowRuns) return narrow.mayBeKey(w);
    return narrow.mayBeKey(w) | (Narrow::uniform(w) & narrow.hasRuns(static_cast<uint8_t>(w)));
  };
  auto lookAtHalf = [&](uint64_t at, uint32_t w) {
    if (!Narrow::uniform(w)) {
      narrow.probe(h, n, begin, end, at, w);
    } else if (narrow.hasRuns(static_cast<uint8_t>(w))) {
      halfRun(h, n, begin, end, at, static_cast<uint8_t>(w));
    }
  };
  for (; a <= stop; a += 8) {
    const uint64_t w = Wide::load(h + a);
    if (Wide::uniform(w)) [[unlikely]] {
      a = wholeRun(h, n, begin, end, a, static_cast<uint8_t>(w));
      if ((kWide && wide.done()) || (kNarrow && narrow.done())) return a;
      a -= 8;
      continue;
    }
    // One branch for the three filters: almost every word passes none.
    const auto low = static_cast<uint32_t>(w);
    const auto high = static_cast<uint32_t>(w >> 32);
    bool look = false;
    if constexpr (kWide) look |= wide.mayBeKey(w);
    if constexpr (kNarrow) look |= halfNeedsLook(low) | halfNeedsLook(high);
    if (!look) [[likely]]
      continue;
    if constexpr (kWide) wide.probe(h, n, begin, end, a, w);
    if constexpr (kNarrow) {
      lookAtHalf(a, low);
      lookAtHalf(a + 4, high);
    }
    if ((kWide && wide.done()) || (kNarrow && narrow.done())) return a + 8;
  }
  return a;
}

// One pass of 8-byte words serves both word sizes: the long patterns look at
// each word, the patterns of 7 to 14 bytes at both of its halves.
void MultiPatternSearcher::Impl::scanWords(const uint8_t* h, uint64_t n, uint64_t begin,
                                           uint64_t end) {
  using Wide = WordIndex<uint64_t>;
  using Narrow = WordIndex<uint32_t>;
  const bool wideOn = !wide.done() && n >= Wide::kGroup;
  const bool narrowOn = !narrow.done() && n >= Narrow::kGroup;
  if (!wideOn && !narrowOn) return;
  uint64_t first = kNone;
  uint64_t last = 0;
  if (wideOn) {
    first = wide.firstWord(begin);
    last = wide.lastWord(end, n);
    wide.startPiece();
  }
  if (narrowOn) {
    first = std::min(first, narrow.firstWord(begin));
    last = std::max(last, narrow.lastWord(end, n));
    narrow.startPiece();
  }
  uint64_t a = Wide::roundDown(first);
  if (n >= 8) {
    const uint64_t stop = std::min(Wide::roundDown(n - 8), last);
    while (a <= stop) {
      const bool wideBusy = wideOn && !wide.done();
      const bool narrowBusy = narrowOn && !narrow.done();
      const bool narrowRuns = narrow.hasAnyRuns();
      if (wideBusy && narrowBusy) {
        a = narrowRuns ? wordLoop<true, true, true>(h, n, begin, end, a, stop)
                       : wordLoop<true, true, false>(h, n, begin, end, a, stop);
      } else if (wideBusy) {
        a = wordLoop<true, false, false>(h, n, begin, end, a, stop);
      } else if (narrowBusy) {
        a = narrowRuns ? wordLoop<false, true, true>(h, n, begin, end, a, stop)
                       : wordLoop<false, true, false>(h, n, begin, end, a, stop);
      } else {
        return;
      }
    }
  }
  // A half word after the last whole word of the image.
  if (narrowOn) {
    for (; a <= last && !narrow.done(); a += 4) {
      if (a + 4 > n) break;
      const uint32_t w = Narrow::load(h + a);
      if (!Narrow::uniform(w)) {
        narrow.probe(h, n, begin, end, a, w);
      } else if (narrow.hasRuns(static_cast<uint8_t>(w))) {
        halfRun(h, n, begin, end, a, static_cast<uint8_t>(w));
      }
    }
  }
}

MultiPatternSearcher::Impl::Impl(std::vector<std::string>&& patterns) {
  // Detect files list the same picture more than once: search each once.
  // One flat table of twice the patterns' number: no allocation a pattern.
  uniqueOf.assign(patterns.size(), kNone);
  std::vector<size_t> firstOf;
  {
    unsigned bits = 2;
    while ((size_t{1} << bits) < patterns.size() * 2) ++bits;
    struct Seen {
      uint64_t hash = 0;
      uint32_t unique = 0;  // + 1; 0: an empty slot
    };
    std::vector<Seen> seen(size_t{1} << bits);
    const size_t mask = seen.size() - 1;
    const std::hash<std::string_view> hasher;
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i].empty()) continue;
      const std::string_view bytes(patterns[i]);
      const uint64_t hash = hasher(bytes);
      size_t slot = (hash * kMul) >> (64 - bits);
      while (seen[slot].unique != 0 &&
             (seen[slot].hash != hash || patterns[firstOf[seen[slot].unique - 1]] != bytes)) {
        slot = (slot + 1) & mask;
      }
      if (seen[slot].unique == 0) {
        firstOf.push_back(i);
        seen[slot] = Seen{hash, static_cast<uint32_t>(firstOf.size())};
      }
      uniqueOf[i] = seen[slot].unique - 1;
    }
  }
  unique.resize(firstOf.size());
  for (size_t p = 0; p < firstOf.size(); ++p) unique[p].bytes = std::move(patterns[firstOf[p]]);
  // A few short patterns go by fingerprint; many, whose fingerprints would
  // pass too much, by the scalar word and pair paths, and so do those of one
  // byte value throughout, which have no fingerprint of different bytes.
  auto printable = [](const std::string& b) {
    return b.size() >= FingerprintIndex::kPrint && b.size() < WordIndex<uint64_t>::kGroup &&
           b.find_first_not_of(b[0]) != std::string::npos;
  };
  const size_t printables = static_cast<size_t>(std::count_if(
      unique.begin(), unique.end(), [&](const Unique& u) { return printable(u.bytes); }));
  const bool byPrint =
      printables <= FingerprintIndex::kMaxPatterns && FingerprintIndex::available();
  for (uint32_t p = 0; p < unique.size(); ++p) {
    const size_t length = unique[p].bytes.size();
    if (length >= WordIndex<uint64_t>::kGroup) {
      wide.add(p);
    } else if (byPrint && printable(unique[p].bytes)) {
      prints.add(p);
    } else if (length >= WordIndex<uint32_t>::kGroup) {
      narrow.add(p);
    } else {
      few.add(p);
    }
  }
  wide.finish();
  narrow.finish();
  few.finish();
  prints.finish();
}

MultiPatternSearcher::MultiPatternSearcher(std::vector<std::string> bytePatterns)
    : impl_(std::make_unique<Impl>(std::move(bytePatterns))) {}

MultiPatternSearcher::~MultiPatternSearcher() = default;

void MultiPatternSearcher::scan(std::span<const uint8_t> haystack, uint64_t begin, uint64_t end) {
  const uint64_t n = haystack.size();
  end = std::min(end, n);
  if (begin >= end || allFound()) return;
  impl_->few.scan(haystack.data(), n, begin, end);
  impl_->prints.scan(haystack.data(), n, begin, end);
  impl_->scanWords(haystack.data(), n, begin, end);
}

int64_t MultiPatternSearcher::offsetOf(size_t i) const {
  if (i >= impl_->uniqueOf.size() || impl_->uniqueOf[i] == kNone) return -1;
  return impl_->unique[impl_->uniqueOf[i]].found;
}

bool MultiPatternSearcher::allFound() const {
  return impl_->wide.done() && impl_->narrow.done() && impl_->few.done() && impl_->prints.done();
}

namespace {

// hexToBytes by table: a thousand pictures are converted on every search.
constexpr std::array<uint8_t, 256> kDigitValue = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = hexDigitValue(static_cast<char>(c));
  return table;
}();

std::string patternBytes(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  const auto* in = reinterpret_cast<const uint8_t*>(hex.data());
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((kDigitValue[in[2 * i]] << 4) | kDigitValue[in[2 * i + 1]]);
  }
  return bytes;
}

}  // namespace

PatternSet FindPatternSet(PatternSet& set, int highestIndex, const std::string& path,
                          const SearchProgress& progress) {
  PatternSet result;
  result.resize(set.size());
  const size_t count =
      highestIndex < 0 ? 0 : std::min(set.size(), static_cast<size_t>(highestIndex) + 1);
  for (size_t i = 0; i < set.size(); ++i) {
    result.strResult[i] = std::string(kNotFound);
    result.boolFound[i] = false;
    result.intRow[i] = i < set.intRow.size() ? set.intRow[i] : 0;
    if (i < count) {
      set.strPattern[i] = patternBytes(set.strPattern[i]);
    }
    result.strPattern[i] = set.strPattern[i];
  }

  MappedFile file;
  if (count == 0 || !file.open(path).ok()) return result;
  const uint64_t n = file.size();
  std::vector<std::string> patterns(set.strPattern.begin(),
                                    set.strPattern.begin() + static_cast<ptrdiff_t>(count));
  MultiPatternSearcher searcher(std::move(patterns));

  // Pieces of 1 MiB let the caller's window breathe between them.
  constexpr uint64_t kPiece = uint64_t{1} << 20;
  if (progress && !progress(0, n)) return result;
  for (uint64_t begin = 0; begin < n && !searcher.allFound() && !file.cutShort(); begin += kPiece) {
    const uint64_t end = std::min(n, begin + kPiece);
    searcher.scan(file.bytes(), begin, end);
    if (progress && !progress(end, n)) break;
  }
  if (Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    result.readError = std::move(unchanged);
    return result;
  }
  for (size_t i = 0; i < count; ++i) {
    const int64_t at = searcher.offsetOf(i);
    if (at >= 0) {
      result.strResult[i] = hexOffset(static_cast<uint64_t>(at));
      result.boolFound[i] = true;
    }
  }
  return result;
}

}  // namespace core
