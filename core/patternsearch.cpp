#include "patternsearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string.h>  // memmem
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

std::string FindPattern(const std::string& patternHex, const std::string& path) {
  const std::string pattern = hexToBytes(patternHex);
  MappedFile file;
  if (!file.open(path).ok()) return std::string(kNotSearchedYet);
  const int64_t at = findFirst(file.bytes(), pattern);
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
// Patterns of 2 to 6 bytes are anchored on their most varied two bytes and
// checked at every offset behind an exact 64 Ki-bit filter; one-byte patterns
// use memchr.
namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

bool isFlat(uint8_t b) { return b == 0x00 || b == 0xFF; }

struct Unique {
  std::string bytes;
  int64_t found = -1;
  uint32_t anchor = 0;  // the group start, or the offset of the two-byte anchor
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
  // A word that is not uniform: the filter, then the table. True when the
  // table was consulted (something may have been found).
  bool probe(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a, Word w) {
    const uint64_t bit = hashOf(w) >> filterShift_;
    if (((filterBits_[bit >> 6] >> (bit & 63)) & 1) == 0) return false;
    lookup(h, n, begin, end, a, w);
    return true;
  }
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
    uint32_t live = 0;   // entries whose pattern is not found yet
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
  std::vector<Window> windows_;  // until finish()
  std::vector<uint64_t> filter_ = std::vector<uint64_t>(1, 0);  // passes nothing until built
  std::vector<uint8_t> filterKeys_ = std::vector<uint8_t>(64, 0);  // keys per bit, up to 255
  unsigned filterShift_ = 58;
  std::vector<Slot> slots_;
  unsigned slotShift_ = 64;
  std::vector<Window> entries_;
  uint64_t groupMin_ = kNone;
  uint64_t groupMax_ = 0;
  std::array<RunTable, 256> runs_;
  std::array<bool, 256> hasRuns_{};
  std::vector<uint32_t> runStartOf_, runEndOf_;  // scratch of chooseGroup
  uint64_t offeredRun_ = kNone;  // start of the run offered last in this piece
  const uint64_t* filterBits_ = filter_.data();
};

// The group with the fewest 0x00/0xFF bytes among those without a uniform
// window, found in one pass that stops at a perfect one; failing that, the
// group that rests on a run bounded by other bytes, then on any run.
template <typename Word>
size_t WordIndex<Word>::chooseGroup(const uint8_t* b, size_t length) {
  size_t best = kNone;
  uint32_t bestFlats = std::numeric_limits<uint32_t>::max();
  uint32_t flats = 0;
  uint32_t runLength = 0;
  int64_t lastUniformEnd = -1;  // last index that ends a uniform window
  for (size_t e = 0; e < length; ++e) {
    runLength = (e > 0 && b[e] == b[e - 1]) ? runLength + 1 : 1;
    if (runLength >= kWidth) lastUniformEnd = static_cast<int64_t>(e);
    flats += isFlat(b[e]) ? 1 : 0;
    if (e + 1 < kGroup) continue;
    const size_t s = e + 1 - kGroup;
    if (s > 0) flats -= isFlat(b[s - 1]) ? 1 : 0;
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
    RunTable& table = runs_[b[at]];
    (start > 0 && end < length ? table.bounded : table.open).push_back(reg);
    hasRuns_[b[at]] = true;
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
  while ((size_t{1} << slotBits) < windows_.size() * 2) ++slotBits;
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
    slot.live = 0;  // counts the windows placed, then the live ones
    total += slot.count;
  }
  entries_.resize(windows_.size());
  for (size_t i = 0; i < windows_.size(); ++i) {
    Slot& slot = slots_[slotOf[i]];
    entries_[slot.begin + slot.live++] = windows_[i];
  }
  std::vector<Window>().swap(windows_);

  // About 16 filter bits per key: a word that is no key passes one time in 16.
  unsigned filterBits = 12;
  while ((size_t{1} << filterBits) < keys * 16 && filterBits < 24) ++filterBits;
  filter_.assign((size_t{1} << filterBits) / 64, 0);
  filterBits_ = filter_.data();
  filterKeys_.assign(size_t{1} << filterBits, 0);
  filterShift_ = 64 - filterBits;
  for (const Slot& slot : slots_) {
    if (slot.count == 0) continue;
    const uint64_t bit = hashOf(static_cast<Word>(slot.key)) >> filterShift_;
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    if (filterKeys_[bit] < 255) ++filterKeys_[bit];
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
    auto* slot = const_cast<Slot*>(findSlot(static_cast<uint64_t>(w)));
    if (slot == nullptr || slot->live == 0 || --slot->live != 0) continue;
    const uint64_t bit = hashOf(w) >> filterShift_;
    if (filterKeys_[bit] < 255 && --filterKeys_[bit] == 0) {
      filter_[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
    }
  }
}

template <typename Word>
__attribute__((noinline)) void WordIndex<Word>::lookup(const uint8_t* h, uint64_t n,
                                                       uint64_t begin, uint64_t end, uint64_t a,
                                                       Word w) {
  const Slot* slot = findSlot(static_cast<uint64_t>(w));
  if (slot == nullptr || slot->live == 0) return;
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
  const RunTable& table = runs_[value];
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
  static constexpr size_t kLongest = 6;

  explicit ShortIndex(std::vector<Unique>& unique) : unique_(unique) {}

  void add(uint32_t p);
  void finish();
  bool done() const { return remaining_ == 0; }
  void scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);

 private:
  void record(uint32_t p, uint64_t o);

  std::vector<Unique>& unique_;
  size_t remaining_ = 0;
  std::vector<uint32_t> singles_;  // one-byte patterns
  std::vector<std::pair<uint16_t, uint32_t>> anchored_;  // until finish()
  std::vector<uint64_t> pairFilter_ = std::vector<uint64_t>(65536 / 64, 0);
  std::vector<uint32_t> pairStart_;  // 65537 bucket starts into pairEntries_
  std::vector<uint32_t> pairEntries_;
  std::vector<uint16_t> pairLive_;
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
  anchored_.emplace_back(static_cast<uint16_t>(b[best] | (b[best + 1] << 8)), p);
}

void ShortIndex::finish() {
  if (anchored_.empty()) return;
  std::sort(anchored_.begin(), anchored_.end());
  pairStart_.assign(65537, 0);
  pairLive_.assign(65536, 0);
  for (const auto& [pair, p] : anchored_) {
    ++pairStart_[pair + 1];
    ++pairLive_[pair];
    pairFilter_[pair >> 6] |= uint64_t{1} << (pair & 63);
  }
  for (size_t i = 1; i < pairStart_.size(); ++i) pairStart_[i] += pairStart_[i - 1];
  pairEntries_.reserve(anchored_.size());
  for (const auto& entry : anchored_) pairEntries_.push_back(entry.second);
  std::vector<std::pair<uint16_t, uint32_t>>().swap(anchored_);
}

void ShortIndex::record(uint32_t p, uint64_t o) {
  Unique& u = unique_[p];
  if (u.found >= 0) return;  // one anchor a pattern: the first hit is the first occurrence
  u.found = static_cast<int64_t>(o);
  --remaining_;
  if (u.bytes.size() < 2) return;
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  const uint16_t pair = static_cast<uint16_t>(b[u.anchor] | (b[u.anchor + 1] << 8));
  if (--pairLive_[pair] == 0) pairFilter_[pair >> 6] &= ~(uint64_t{1} << (pair & 63));
}

void ShortIndex::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  if (remaining_ == 0) return;
  for (uint32_t p : singles_) {
    if (unique_[p].found >= 0) continue;
    const void* hit = std::memchr(h + begin, static_cast<uint8_t>(unique_[p].bytes[0]),
                                  static_cast<size_t>(end - begin));
    if (hit != nullptr) record(p, static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - h));
  }
  if (pairEntries_.empty() || n < 2 || remaining_ == 0) return;
  const uint64_t last = std::min(end - 1 + anchorMax_, n - 2);
  const uint64_t* filter = pairFilter_.data();
  for (uint64_t i = begin; i <= last; ++i) {
    const uint32_t pair = h[i] | (static_cast<uint32_t>(h[i + 1]) << 8);
    if (((filter[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
    for (uint32_t e = pairStart_[pair]; e < pairStart_[pair + 1]; ++e) {
      const uint32_t p = pairEntries_[e];
      const Unique& u = unique_[p];
      if (i < u.anchor || u.found >= 0) continue;
      if (verifies(u, i - u.anchor, h, n, begin, end)) record(p, i - u.anchor);
    }
    if (remaining_ == 0) return;
  }
}

}  // namespace

struct MultiPatternSearcher::Impl {
  std::vector<Unique> unique;
  std::vector<uint64_t> uniqueOf;  // the caller's index -> unique index, kNone when empty
  WordIndex<uint64_t> wide{unique};
  WordIndex<uint32_t> narrow{unique};
  ShortIndex few{unique};
  // The image run measured last: [runStart, runEnd) of runValue in runImage.
  const uint8_t* runImage = nullptr;
  uint64_t runStart = 0;
  uint64_t runEnd = 0;
  uint8_t runValue = 0;

  explicit Impl(std::vector<std::string>&& patterns);
  void scanWords(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);
  void measureRun(const uint8_t* h, uint64_t n, uint64_t at, uint8_t value);
};

// A run that reaches over pieces is measured once, not once a piece.
void MultiPatternSearcher::Impl::measureRun(const uint8_t* h, uint64_t n, uint64_t at,
                                            uint8_t value) {
  if (h == runImage && value == runValue && at >= runStart && at < runEnd) return;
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

// One pass of 8-byte words serves both word sizes: the long patterns look at
// each word, the patterns of 7 to 14 bytes at both of its halves. A run of
// equal bytes is measured once and skipped.
void MultiPatternSearcher::Impl::scanWords(const uint8_t* h, uint64_t n, uint64_t begin,
                                           uint64_t end) {
  using Wide = WordIndex<uint64_t>;
  using Narrow = WordIndex<uint32_t>;
  const bool wideOn = !wide.done() && n >= Wide::kGroup;
  const bool narrowOn = !narrow.done() && n >= Narrow::kGroup;
  if (!wideOn && !narrowOn) return;
  // Ranges of detection words, empty for an index that has nothing to do.
  uint64_t wideFirst = kNone, wideLast = 0, narrowFirst = kNone, narrowLast = 0;
  if (wideOn) {
    wideFirst = wide.firstWord(begin);
    wideLast = wide.lastWord(end, n);
    wide.startPiece();
  }
  if (narrowOn) {
    narrowFirst = narrow.firstWord(begin);
    narrowLast = narrow.lastWord(end, n);
    narrow.startPiece();
  }
  auto allDone = [&] { return (!wideOn || wide.done()) && (!narrowOn || narrow.done()); };
  auto narrowWord = [&](uint64_t a, uint32_t w) {
    if (a < narrowFirst || a > narrowLast) return false;
    if (Narrow::uniform(w)) {
      const auto value = static_cast<uint8_t>(w);
      measureRun(h, n, a, value);
      narrow.run(h, n, begin, end, value, runStart, runEnd);
      return true;
    }
    return narrow.probe(h, n, begin, end, a, w);
  };

  uint64_t a = Wide::roundDown(std::min(wideFirst, narrowFirst));
  if (n >= 8) {
    const uint64_t stop = std::min(Wide::roundDown(n - 8), std::max(wideLast, narrowLast));
    for (; a <= stop; a += 8) {
      const uint64_t w = Wide::load(h + a);
      if (Wide::uniform(w)) {
        const auto value = static_cast<uint8_t>(w);
        measureRun(h, n, a, value);
        // Offered to an index when one of the run's uniform words is in its range.
        if (std::max(Wide::roundUp(runStart), wideFirst) <=
            std::min(Wide::roundDown(runEnd) - 8, wideLast)) {
          wide.run(h, n, begin, end, value, runStart, runEnd);
        }
        if (std::max(Narrow::roundUp(runStart), narrowFirst) <=
            std::min(Narrow::roundDown(runEnd) - 4, narrowLast)) {
          narrow.run(h, n, begin, end, value, runStart, runEnd);
        }
        if (allDone()) return;
        // The next word to look at holds the run's first different byte.
        a = Wide::roundDown(runEnd) - 8;
        continue;
      }
      bool consulted = false;
      if (a >= wideFirst && a <= wideLast) consulted = wide.probe(h, n, begin, end, a, w);
      if (narrowOn) {
        consulted |= narrowWord(a, static_cast<uint32_t>(w));
        consulted |= narrowWord(a + 4, static_cast<uint32_t>(w >> 32));
      }
      if (consulted && allDone()) return;
    }
  }
  // A half word after the last whole word of the image.
  if (narrowOn) {
    for (; a <= narrowLast; a += 4) {
      if (a + 4 <= n) narrowWord(a, Narrow::load(h + a));
    }
  }
}

MultiPatternSearcher::Impl::Impl(std::vector<std::string>&& patterns) {
  // Detect files list the same picture more than once: search each once.
  uniqueOf.assign(patterns.size(), kNone);
  std::vector<size_t> firstOf;
  {
    std::unordered_map<std::string_view, uint32_t> seen;
    seen.reserve(patterns.size() * 2);
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i].empty()) continue;
      auto [it, inserted] =
          seen.try_emplace(std::string_view(patterns[i]), static_cast<uint32_t>(firstOf.size()));
      if (inserted) firstOf.push_back(i);
      uniqueOf[i] = it->second;
    }
  }
  unique.resize(firstOf.size());
  for (size_t p = 0; p < firstOf.size(); ++p) unique[p].bytes = std::move(patterns[firstOf[p]]);
  for (uint32_t p = 0; p < unique.size(); ++p) {
    const size_t length = unique[p].bytes.size();
    if (length >= WordIndex<uint64_t>::kGroup) {
      wide.add(p);
    } else if (length >= WordIndex<uint32_t>::kGroup) {
      narrow.add(p);
    } else {
      few.add(p);
    }
  }
  wide.finish();
  narrow.finish();
  few.finish();
}

MultiPatternSearcher::MultiPatternSearcher(std::vector<std::string> bytePatterns)
    : impl_(std::make_unique<Impl>(std::move(bytePatterns))) {}

MultiPatternSearcher::~MultiPatternSearcher() = default;

void MultiPatternSearcher::scan(std::span<const uint8_t> haystack, uint64_t begin,
                                uint64_t end) {
  const uint64_t n = haystack.size();
  end = std::min(end, n);
  if (begin >= end || allFound()) return;
  impl_->few.scan(haystack.data(), n, begin, end);
  impl_->scanWords(haystack.data(), n, begin, end);
}

int64_t MultiPatternSearcher::offsetOf(size_t i) const {
  if (i >= impl_->uniqueOf.size() || impl_->uniqueOf[i] == kNone) return -1;
  return impl_->unique[impl_->uniqueOf[i]].found;
}

bool MultiPatternSearcher::allFound() const {
  return impl_->wide.done() && impl_->narrow.done() && impl_->few.done();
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
    result.intRow[i] = set.intRow[i];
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
  for (uint64_t begin = 0; begin < n && !searcher.allFound(); begin += kPiece) {
    const uint64_t end = std::min(n, begin + kPiece);
    searcher.scan(file.bytes(), begin, end);
    if (progress && !progress(end, n)) break;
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
