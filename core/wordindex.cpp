#include "core/wordindex.h"

#include "core/filtermarks.h"

#include <limits>

namespace core::patternindex {

// The group with the fewest 0x00/0xFF bytes among those without a uniform
// window, found in one pass that stops at a good one; failing that, the group
// that rests on a run bounded by other bytes, then on any run. Any group
// gives exact results; the choice only decides how often words are looked up.
template <typename Word>
size_t WordIndex<Word>::chooseGroup(const uint8_t* b, size_t length) {
  const size_t best = fewestFlats(b, length, firstVariedGroup(b, length));
  return best != kNone ? best : restingOnARun(b, length);
}

// Pictures often begin with white or black rows: groups that hold only
// 0x00/0xFF bytes are the worst there are, so the search starts at the first
// group that reaches a different byte.
template <typename Word>
size_t WordIndex<Word>::firstVariedGroup(const uint8_t* b, size_t length) {
  size_t firstVaried = 0;
  while (firstVaried + 8 <= length && allFlat(WordIndex<uint64_t>::load(b + firstVaried))) {
    firstVaried += 8;
  }
  while (firstVaried < length && isFlat(b[firstVaried])) ++firstVaried;
  return firstVaried + 1 >= kGroup ? std::min(firstVaried + 1 - kGroup, length - kGroup) : 0;
}

// From group `from` on, the group without a uniform window that has the
// fewest 0x00/0xFF bytes, or kNone when every group has a uniform window.
template <typename Word>
size_t WordIndex<Word>::fewestFlats(const uint8_t* b, size_t length, size_t from) {
  size_t best = kNone;
  uint32_t bestFlats = std::numeric_limits<uint32_t>::max();
  uint32_t flats = 0;
  uint32_t runLength = 0;
  int64_t lastUniformEnd = -1;  // last index that ends a uniform window
  for (size_t e = from; e < length; ++e) {
    runLength = (e > from && b[e] == b[e - 1]) ? runLength + 1 : 1;
    if (runLength >= kWidth) lastUniformEnd = static_cast<int64_t>(e);
    flats += isFlat(b[e]) ? 1U : 0U;
    if (e + 1 < from + kGroup) continue;
    const size_t s = e + 1 - kGroup;
    if (s > from) flats -= isFlat(b[s - 1]) ? 1U : 0U;
    if (lastUniformEnd >= static_cast<int64_t>(s + kWidth - 1)) continue;
    if (flats < bestFlats) {
      bestFlats = flats;
      best = s;
      if (flats <= kGoodEnough) break;
    }
    // Long pictures: a little further on is as good as anywhere.
    if (best != kNone && s > best + kLookFurther) break;
  }
  return best;
}

// Every group holds a uniform window, and each such window covers the
// group's byte s + W - 1: the run through that byte is the one to rest on,
// one bounded by other bytes on both sides first.
template <typename Word>
size_t WordIndex<Word>::restingOnARun(const uint8_t* b, size_t length) {
  runStartOf_.resize(length);
  runEndOf_.resize(length);
  for (size_t i = 0; i < length; ++i) {
    runStartOf_[i] = (i > 0 && b[i] == b[i - 1]) ? runStartOf_[i - 1] : static_cast<uint32_t>(i);
  }
  for (size_t i = length; i-- > 0;) {
    runEndOf_[i] =
        (i + 1 < length && b[i] == b[i + 1]) ? runEndOf_[i + 1] : static_cast<uint32_t>(i + 1);
  }
  size_t best = kNone;
  uint64_t bestScore = kNone;
  uint32_t flats = 0;
  for (size_t e = 0; e < length; ++e) {
    flats += isFlat(b[e]) ? 1U : 0U;
    if (e + 1 < kGroup) continue;
    const size_t s = e + 1 - kGroup;
    if (s > 0) flats -= isFlat(b[s - 1]) ? 1U : 0U;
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
  if (firstWindow_.empty()) firstWindow_.assign(unique_.size() + 1, 0);
  firstWindow_[p] = static_cast<uint32_t>(windows_.size());

  bool registeredRun = false;
  for (size_t j = 0; j < kWidth; ++j) {
    const size_t at = best + j;
    if (!uniform(load(b + at))) {
      windows_.push_back(Window{p, static_cast<uint32_t>(at)});
      windowsOf_.push_back(p);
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
  if (windows_.empty()) {
    // Patterns whose every window is uniform are found in runs alone.
    if (remaining_ != 0) buildFilter(0);
    return;
  }

  // Keys into an open-addressing table, then each key's windows laid out
  // together (a counting sort by slot).
  unsigned slotBits = 4;
  while ((size_t{1} << slotBits) < windows_.size() * 3 / 2) ++slotBits;
  slots_.assign(size_t{1} << slotBits, Slot{});
  slotShift_ = 64 - slotBits;
  const size_t mask = slots_.size() - 1;
  std::vector<uint32_t>& slotOf = windowSlot_;
  slotOf.resize(windows_.size());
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

  buildFilter(keys);
}

// About 64 filter bits per key (two of them set), at most 128 KiB: a word
// that is no key rarely passes, and the filter stays in the second-level
// cache. Measured: fewer bits a key cost more in lookups of the table than
// they saved in cache, and a filter beyond the second-level cache costs more
// than both. At least 4 Ki bits (512 bytes): a single search of 6 MiB runs no
// slower than with 32 Ki, and small jobs clear less.
template <typename Word>
void WordIndex<Word>::buildFilter(size_t keys) {
  unsigned filterBits = 12;
  while ((size_t{1} << filterBits) < keys * 64 && filterBits < 20) ++filterBits;
  filter_.assign((size_t{1} << filterBits) / 64, 0);
  kept_.assign(filter_.size(), 0);
  filterBits_ = filter_.data();
  filterShift_ = 32 - filterBits;
  for (const Slot& slot : slots_) {
    if (slot.count == 0) continue;
    forEachFilterBit(filterHash(static_cast<Word>(slot.key)), filterShift_, [&](uint32_t bit) {
      uint64_t& bits = filter_[bit >> 6];
      const uint64_t bitMask = uint64_t{1} << (bit & 63);
      if ((bits & bitMask) != 0) kept_[bit >> 6] |= bitMask;
      bits |= bitMask;
    });
  }
  pinRunWords();
}

// Uniform words are never keys, but the scan must stop at those of a value
// that some group rests on (the run is offered), and at erased and black
// areas (the run is skipped at once): their filter bits stay set.
template <typename Word>
void WordIndex<Word>::pinRunWords() {
  for (unsigned value = 0; value < 256; ++value) {
    if (!hasRuns_[value] && value != 0x00 && value != 0xFF) continue;
    const auto w = static_cast<Word>(value * static_cast<Word>(0x0101010101010101ULL));
    forEachFilterBit(filterHash(w), filterShift_, [&](uint32_t bit) {
      filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
      kept_[bit >> 6] |= uint64_t{1} << (bit & 63);
    });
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
  if (every_ != nullptr) {
    (*every_)(p, o);
    return;
  }
  Unique& u = unique_[p];
  if (u.found >= 0) {
    u.found = std::min<int64_t>(u.found, static_cast<int64_t>(o));
    return;
  }
  u.found = static_cast<int64_t>(o);
  retire(p);
}

// A found pattern's windows stop drawing lookups: once no live pattern uses a
// key, its filter bits are cleared, all but those that another key set too
// (a word passes only with both of its bits).
template <typename Word>
void WordIndex<Word>::retire(uint32_t p) {
  --remaining_;
  // The pattern's windows follow each other in the order they were added.
  for (uint32_t i = firstWindow_[p]; i < windowsOf_.size() && windowsOf_[i] == p; ++i) {
    const uint32_t slot = windowSlot_[i];
    uint32_t& live = live_[slot];
    if (live == 0 || --live != 0) continue;
    forEachFilterBit(
        filterHash(static_cast<Word>(slots_[slot].key)), filterShift_,
        [&](uint32_t bit) { filter_[bit >> 6] &= ~(uint64_t{1} << (bit & 63)) | kept_[bit >> 6]; });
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
      if (every_ != nullptr) {
        // Every place in the run from which it fits and that starts in range.
        for (uint64_t at = o; at + u.bytes.size() <= runEnd && at < end; ++at) {
          if (verifies(u, at, h, n, begin, end)) (*every_)(reg.pattern, at);
        }
        continue;
      }
    } else if (reg.start == 0) {
      o = runEnd - reg.end;  // the image run ends where the pattern's does
    } else {
      if (runStart < reg.start) continue;
      o = runStart - reg.start;  // it starts where the pattern's does
    }
    if (verifies(u, o, h, n, begin, end)) record(reg.pattern, o);
  }
}

void WordScan::add(uint32_t p) {
  if (unique_[p].bytes.size() >= Wide::kGroup) {
    wide_.add(p);
  } else {
    narrow_.add(p);
  }
}

void WordScan::finish() {
  wide_.finish();
  narrow_.finish();
}

// A run that reaches over pieces is measured once, not once a piece.
__attribute__((noinline)) void WordScan::measureNewRun(const uint8_t* h, uint64_t n, uint64_t at,
                                                       uint8_t value) {
  const uint64_t w = value * 0x0101010101010101ULL;
  uint64_t e = at;
  while (e + 8 <= n && Wide::load(h + e) == w) e += 8;
  while (e < n && h[e] == value) ++e;
  uint64_t s = at;
  while (s >= 8 && Wide::load(h + s - 8) == w) s -= 8;
  while (s > 0 && h[s - 1] == value) --s;
  runImage_ = h;
  runValue_ = value;
  runStart_ = s;
  runEnd_ = e;
}

// A whole word of equal bytes: its run goes to both word sizes, and the scan
// goes on at the word that holds the run's first different byte.
__attribute__((noinline)) uint64_t WordScan::wholeRun(const uint8_t* h, uint64_t n, uint64_t begin,
                                                      uint64_t end, uint64_t a, uint8_t value) {
  measureRun(h, n, a, value);
  if (!wide_.done()) wide_.run(h, n, begin, end, value, runStart_, runEnd_);
  if (!narrow_.done()) narrow_.run(h, n, begin, end, value, runStart_, runEnd_);
  return Wide::roundDown(runEnd_);
}

__attribute__((noinline)) void WordScan::halfRun(const uint8_t* h, uint64_t n, uint64_t begin,
                                                 uint64_t end, uint64_t a, uint8_t value) {
  measureRun(h, n, a, value);
  narrow_.run(h, n, begin, end, value, runStart_, runEnd_);
}

// The scan of 8-byte words for the word sizes still busy; returns the next
// word when it ends early because one of them has found all its patterns.
// Words outside an index's own range only yield candidates outside [begin,
// end), which are dropped, so both sizes share one range.
//
// A block of words is tested against the filters first, without a branch,
// so that their loads overlap; only the words that pass one (almost none)
// are looked at further, in order. A uniform word passes where its run
// matters (pinRunWords) and is handled before its halves.
template <bool kWide, bool kNarrow>
uint64_t WordScan::wordLoop(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint64_t a,
                            uint64_t stop) {
  constexpr uint64_t kBlock = kMarkBlock;
  const FilterView filters{wide_.filterBits(), wide_.filterShift(), narrow_.filterBits(),
                           narrow_.filterShift()};
  auto lookAtHalf = [&](uint64_t at, uint32_t w) {
    if (!Narrow::uniform(w)) {
      narrow_.probe(h, n, begin, end, at, w);
    } else if (narrow_.hasRuns(static_cast<uint8_t>(w))) {
      halfRun(h, n, begin, end, at, static_cast<uint8_t>(w));
    }
  };
  auto busyEnded = [&] { return (kWide && wide_.done()) || (kNarrow && narrow_.done()); };
  while (a <= stop) {
    const uint64_t words = std::min(kBlock, (stop - a) / 8 + 1);
    uint32_t marks = words == kBlock ? filterMarks<kWide, kNarrow>(h + a, filters)
                                     : filterMarksScalar<kWide, kNarrow>(
                                           h + a, static_cast<size_t>(words), filters);
    uint64_t next = a + 8 * words;
    while (marks != 0) {
      const uint64_t at = a + 8 * static_cast<uint64_t>(std::countr_zero(marks));
      const uint64_t w = Wide::load(h + at);
      if (Wide::uniform(w)) {
        // The scan goes on at the word that holds the run's first other byte.
        const uint64_t after = wholeRun(h, n, begin, end, at, static_cast<uint8_t>(w));
        if (busyEnded()) return after;
        if (after >= next) {
          next = after;
          break;
        }
        marks &= ~uint32_t{0} << ((after - a) / 8);
        continue;
      }
      marks &= marks - 1;
      if constexpr (kWide) wide_.probe(h, n, begin, end, at, w);
      if constexpr (kNarrow) {
        lookAtHalf(at, static_cast<uint32_t>(w));
        lookAtHalf(at + 4, static_cast<uint32_t>(w >> 32));
      }
      if (busyEnded()) return at + 8;
    }
    a = next;
  }
  return a;
}

// One pass of 8-byte words serves both word sizes: the long patterns look at
// each word, the patterns of 7 to 14 bytes at both of its halves.
void WordScan::scan(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end) {
  const bool wideOn = !wide_.done() && n >= Wide::kGroup;
  const bool narrowOn = !narrow_.done() && n >= Narrow::kGroup;
  if (!wideOn && !narrowOn) return;
  uint64_t first = kNone;
  uint64_t last = 0;
  if (wideOn) {
    first = wide_.firstWord(begin);
    last = wide_.lastWord(end, n);
    wide_.startPiece();
  }
  if (narrowOn) {
    first = std::min(first, narrow_.firstWord(begin));
    last = std::max(last, narrow_.lastWord(end, n));
    narrow_.startPiece();
  }
  uint64_t a = Wide::roundDown(first);
  if (n >= 8) {
    const uint64_t stop = std::min(Wide::roundDown(n - 8), last);
    while (a <= stop) {
      const bool wideBusy = wideOn && !wide_.done();
      const bool narrowBusy = narrowOn && !narrow_.done();
      if (wideBusy && narrowBusy) {
        a = wordLoop<true, true>(h, n, begin, end, a, stop);
      } else if (wideBusy) {
        a = wordLoop<true, false>(h, n, begin, end, a, stop);
      } else if (narrowBusy) {
        a = wordLoop<false, true>(h, n, begin, end, a, stop);
      } else {
        return;
      }
    }
  }
  // A half word after the last whole word of the image.
  if (narrowOn) {
    for (; a <= last && !narrow_.done(); a += 4) {
      if (a + 4 > n) break;
      const uint32_t w = Narrow::load(h + a);
      if (!Narrow::uniform(w)) {
        narrow_.probe(h, n, begin, end, a, w);
      } else if (narrow_.hasRuns(static_cast<uint8_t>(w))) {
        halfRun(h, n, begin, end, a, static_cast<uint8_t>(w));
      }
    }
  }
}

}  // namespace core::patternindex
