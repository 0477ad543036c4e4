#include "patternsearch.h"

#include <algorithm>
#include <array>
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
// Patterns of at least kLongMin bytes: the scan reads one 8-byte word at every
// offset divisible by 8. Whatever the offset o of an occurrence, exactly one
// such word lies inside the pattern bytes [s, s + 15), at pattern offset
// s..s+7. So each pattern registers the eight windows of one 15-byte region
// (its "group", starting at s) and the scan finds every occurrence at exactly
// one word, its detection word roundUp8(o + s). Detection words grow with o,
// so the first word at which a candidate verifies holds the first occurrence
// (the least of its candidates: a periodic pattern can verify twice there).
//
// Flash images and pictures are full of 0x00 and 0xFF: a window of eight equal
// bytes would be looked up at every word of every erased area. Groups are
// therefore chosen where the bytes are varied, and uniform windows never go
// into the table. A uniform word in the image is instead the start of a run:
// the run is measured once, skipped, and offered to the few patterns whose
// group had to include a uniform window. Such a pattern's uniform windows lie
// in one run of its own bytes (two runs of 8 do not fit in 15 bytes), and
// where that run is bounded by other bytes the image run must match it
// exactly, which pins the occurrence to a single candidate. That candidate
// is never later than one that a word after the run would still find: such an
// earlier occurrence would have to start or end its own run inside this one.
//
// Shorter patterns are anchored on their most varied two bytes and checked at
// every offset, behind an exact 64 Ki-bit filter; one-byte patterns use memchr.
struct MultiPatternSearcher::Impl {
  static constexpr size_t kLongMin = 15;
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  static constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  static constexpr uint64_t kOnes = 0x0101010101010101ULL;

  struct Unique {
    std::string bytes;
    int64_t found = -1;
    uint32_t anchor = 0;  // long: group start s; short: offset of the 2-byte anchor
  };
  struct WindowEntry {
    uint32_t pattern;
    uint32_t offset;  // of the window within the pattern
  };
  struct Slot {
    uint64_t key = 0;
    uint32_t begin = 0;
    uint32_t count = 0;  // 0: empty slot
    uint32_t live = 0;   // entries whose pattern is not found yet
  };
  // A pattern's run of equal bytes [start, end) that its group relies on.
  struct RunRegistration {
    uint32_t pattern;
    uint32_t start;
    uint32_t end;
    uint32_t length() const { return end - start; }
  };
  struct RunTable {
    std::vector<RunRegistration> bounded;  // sorted by length; image run must match exactly
    std::vector<RunRegistration> open;     // touches a pattern edge; sorted by length (a minimum)
  };

  std::vector<Unique> unique;
  std::vector<uint64_t> uniqueOf;  // caller's index -> unique index, kNone for empty
  size_t remainingLong = 0;
  size_t remainingShort = 0;

  // Long patterns.
  std::vector<uint64_t> filter;
  std::vector<uint8_t> filterKeys;  // keys per filter bit, saturating at 255
  unsigned filterShift = 64;
  std::vector<Slot> slots;
  unsigned slotShift = 64;
  std::vector<WindowEntry> entries;
  uint64_t groupMin = kNone;
  uint64_t groupMax = 0;
  std::array<RunTable, 256> runs;
  std::array<bool, 256> hasRuns{};

  // Short patterns.
  std::vector<uint64_t> pairFilter = std::vector<uint64_t>(65536 / 64, 0);
  std::vector<uint32_t> pairStart;  // 65537 bucket starts into pairEntries
  std::vector<uint32_t> pairEntries;
  std::vector<uint16_t> pairLive;
  uint64_t anchorMax = 0;
  std::vector<uint32_t> singleBytes;  // unique indices of one-byte patterns

  static uint64_t load64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static uint64_t roundUp8(uint64_t x) { return (x + 7) & ~uint64_t{7}; }
  static bool isFlat(uint8_t b) { return b == 0x00 || b == 0xFF; }

  void build(std::vector<std::string>&& patterns);
  void chooseGroup(uint32_t index, std::vector<WindowEntry>& windows);
  void buildTable(std::vector<WindowEntry>& windows);
  void buildShort(const std::vector<uint32_t>& shortOnes);
  const Slot* findSlot(uint64_t key) const;
  Slot* findSlot(uint64_t key) {
    return const_cast<Slot*>(static_cast<const Impl*>(this)->findSlot(key));
  }
  void retireLong(uint32_t p);
  void retireShort(uint32_t p);

  // Records a verified occurrence; an earlier one of the same pattern wins.
  void record(uint32_t p, uint64_t offset, bool isLong) {
    Unique& u = unique[p];
    if (u.found >= 0) {
      u.found = std::min<int64_t>(u.found, static_cast<int64_t>(offset));
      return;
    }
    u.found = static_cast<int64_t>(offset);
    if (isLong) {
      retireLong(p);
    } else {
      retireShort(p);
    }
  }
  // A candidate is worth comparing when it lies in the range being scanned,
  // fits the image, and would improve on what is known.
  bool tryCandidate(uint32_t p, uint64_t o, const uint8_t* h, uint64_t n, uint64_t begin,
                    uint64_t end, bool isLong) {
    const Unique& u = unique[p];
    if (o < begin || o >= end) return false;
    if (u.found >= 0 && static_cast<uint64_t>(u.found) <= o) return false;
    const size_t length = u.bytes.size();
    if (length > n || o > n - length) return false;
    if (std::memcmp(h + o, u.bytes.data(), length) != 0) return false;
    record(p, o, isLong);
    return true;
  }

  void scanLong(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);
  void offerRun(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end, uint8_t value,
                uint64_t runStart, uint64_t runEnd);
  void scanShort(const uint8_t* h, uint64_t n, uint64_t begin, uint64_t end);
};

void MultiPatternSearcher::Impl::build(std::vector<std::string>&& patterns) {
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

  std::vector<WindowEntry> windows;
  std::vector<uint32_t> shortOnes;
  for (uint32_t p = 0; p < unique.size(); ++p) {
    if (unique[p].bytes.size() >= kLongMin) {
      chooseGroup(p, windows);
      ++remainingLong;
    } else {
      shortOnes.push_back(p);
      ++remainingShort;
    }
  }
  buildTable(windows);
  buildShort(shortOnes);
}

void MultiPatternSearcher::Impl::chooseGroup(uint32_t index, std::vector<WindowEntry>& windows) {
  Unique& u = unique[index];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  const size_t length = u.bytes.size();
  const size_t groups = length - kLongMin + 1;

  // runFrom[i]: length of the run of equal bytes that starts at i (to the right).
  std::vector<uint32_t> runFrom(length);
  runFrom[length - 1] = 1;
  for (size_t i = length - 1; i-- > 0;) runFrom[i] = b[i] == b[i + 1] ? runFrom[i + 1] + 1 : 1;
  // Prefix counts of 0x00/0xFF bytes and of uniform windows.
  std::vector<uint32_t> flat(length + 1, 0);
  for (size_t i = 0; i < length; ++i) flat[i + 1] = flat[i] + (isFlat(b[i]) ? 1 : 0);
  std::vector<uint32_t> uniform(length - 7 + 1, 0);
  for (size_t i = 0; i + 8 <= length; ++i) uniform[i + 1] = uniform[i] + (runFrom[i] >= 8 ? 1 : 0);

  // Lower is better: varied groups first, then those resting on a run that
  // other bytes bound on both sides, then runs at a pattern edge.
  size_t best = 0;
  uint64_t bestScore = std::numeric_limits<uint64_t>::max();
  for (size_t s = 0; s < groups; ++s) {
    const uint64_t flats = flat[s + kLongMin] - flat[s];
    uint64_t score = flats;
    const uint32_t uniformCount = uniform[s + 8] - uniform[s];
    if (uniformCount > 0) {
      size_t i = s;
      while (runFrom[i] < 8) ++i;
      size_t start = i;
      while (start > 0 && b[start - 1] == b[i]) --start;
      const size_t end = i + runFrom[i];
      score += (start > 0 && end < length) ? 1000 : 2000;
    }
    if (score < bestScore) {
      bestScore = score;
      best = s;
      if (score == 0) break;
    }
  }
  u.anchor = static_cast<uint32_t>(best);
  groupMin = std::min<uint64_t>(groupMin, best);
  groupMax = std::max<uint64_t>(groupMax, best);

  bool registeredRun = false;
  for (uint32_t j = 0; j < 8; ++j) {
    const size_t at = best + j;
    if (runFrom[at] >= 8) {
      if (!registeredRun) {
        size_t start = at;
        while (start > 0 && b[start - 1] == b[at]) --start;
        const RunRegistration reg{index, static_cast<uint32_t>(start),
                                  static_cast<uint32_t>(at + runFrom[at])};
        RunTable& table = runs[b[at]];
        (start > 0 && reg.end < length ? table.bounded : table.open).push_back(reg);
        hasRuns[b[at]] = true;
        registeredRun = true;
      }
      continue;
    }
    windows.push_back(WindowEntry{index, static_cast<uint32_t>(at)});
  }
}

void MultiPatternSearcher::Impl::buildTable(std::vector<WindowEntry>& windows) {
  for (RunTable& table : runs) {
    auto byLength = [](const RunRegistration& x, const RunRegistration& y) {
      return x.length() < y.length();
    };
    std::sort(table.bounded.begin(), table.bounded.end(), byLength);
    std::sort(table.open.begin(), table.open.end(), byLength);
  }
  if (windows.empty()) {
    // Only run-bound patterns: a filter that passes nothing.
    filter.assign(1, 0);
    filterShift = 58;
    return;
  }

  auto keyOf = [this](const WindowEntry& e) {
    return load64(reinterpret_cast<const uint8_t*>(unique[e.pattern].bytes.data()) + e.offset);
  };
  std::vector<std::pair<uint64_t, WindowEntry>> keyed;
  keyed.reserve(windows.size());
  for (const WindowEntry& e : windows) keyed.emplace_back(keyOf(e), e);
  std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    if (x.second.pattern != y.second.pattern) return x.second.pattern < y.second.pattern;
    return x.second.offset < y.second.offset;
  });
  size_t keys = 0;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i == 0 || keyed[i].first != keyed[i - 1].first) ++keys;
  }

  unsigned slotBits = 4;
  while ((size_t{1} << slotBits) < keys * 2) ++slotBits;
  slots.assign(size_t{1} << slotBits, Slot{});
  slotShift = 64 - slotBits;
  // About 16 filter bits per key: a word that is no key passes one time in 16.
  unsigned filterBits = 12;
  while ((size_t{1} << filterBits) < keys * 16 && filterBits < 24) ++filterBits;
  filter.assign((size_t{1} << filterBits) / 64, 0);
  filterKeys.assign(size_t{1} << filterBits, 0);
  filterShift = 64 - filterBits;

  entries.reserve(keyed.size());
  for (size_t i = 0; i < keyed.size();) {
    const uint64_t key = keyed[i].first;
    const auto begin = static_cast<uint32_t>(entries.size());
    while (i < keyed.size() && keyed[i].first == key) entries.push_back(keyed[i++].second);
    const uint64_t hash = key * kMul;
    size_t slot = hash >> slotShift;
    while (slots[slot].count != 0) slot = (slot + 1) & (slots.size() - 1);
    const auto count = static_cast<uint32_t>(entries.size() - begin);
    slots[slot] = Slot{key, begin, count, count};
    const uint64_t bit = hash >> filterShift;
    filter[bit >> 6] |= uint64_t{1} << (bit & 63);
    if (filterKeys[bit] < 255) ++filterKeys[bit];
  }
}

void MultiPatternSearcher::Impl::buildShort(const std::vector<uint32_t>& shortOnes) {
  std::vector<std::pair<uint16_t, uint32_t>> anchored;
  for (uint32_t p : shortOnes) {
    Unique& u = unique[p];
    const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
    if (u.bytes.size() == 1) {
      singleBytes.push_back(p);
      continue;
    }
    // The most varied pair: two different bytes, neither 0x00 nor 0xFF.
    size_t best = 0;
    int bestScore = 1 << 20;
    for (size_t k = 0; k + 1 < u.bytes.size(); ++k) {
      const int score = (isFlat(b[k]) ? 1 : 0) + (isFlat(b[k + 1]) ? 1 : 0) +
                        (b[k] == b[k + 1] ? 2 : 0);
      if (score < bestScore) {
        bestScore = score;
        best = k;
      }
    }
    u.anchor = static_cast<uint32_t>(best);
    anchorMax = std::max<uint64_t>(anchorMax, best);
    anchored.emplace_back(static_cast<uint16_t>(b[best] | (b[best + 1] << 8)), p);
  }
  if (anchored.empty()) return;
  std::sort(anchored.begin(), anchored.end());
  pairStart.assign(65537, 0);
  pairLive.assign(65536, 0);
  for (const auto& [pair, p] : anchored) {
    ++pairStart[pair + 1];
    ++pairLive[pair];
    pairFilter[pair >> 6] |= uint64_t{1} << (pair & 63);
  }
  for (size_t i = 1; i < pairStart.size(); ++i) pairStart[i] += pairStart[i - 1];
  pairEntries.reserve(anchored.size());
  for (const auto& entry : anchored) pairEntries.push_back(entry.second);
}

const MultiPatternSearcher::Impl::Slot* MultiPatternSearcher::Impl::findSlot(uint64_t key) const {
  if (slots.empty()) return nullptr;
  size_t slot = (key * kMul) >> slotShift;
  while (slots[slot].count != 0) {
    if (slots[slot].key == key) return &slots[slot];
    slot = (slot + 1) & (slots.size() - 1);
  }
  return nullptr;
}

// A found pattern's windows stop drawing lookups: once no live pattern uses a
// key, its filter bit is cleared unless another key shares it.
void MultiPatternSearcher::Impl::retireLong(uint32_t p) {
  --remainingLong;
  const Unique& u = unique[p];
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  for (uint32_t j = 0; j < 8; ++j) {
    const uint8_t* window = b + u.anchor + j;
    const uint64_t key = load64(window);
    if (key == (key & 0xFF) * kOnes) continue;
    Slot* slot = findSlot(key);
    if (slot == nullptr || slot->live == 0) continue;
    if (--slot->live == 0) {
      const uint64_t bit = (key * kMul) >> filterShift;
      if (filterKeys[bit] < 255 && --filterKeys[bit] == 0) {
        filter[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
      }
    }
  }
}

void MultiPatternSearcher::Impl::retireShort(uint32_t p) {
  --remainingShort;
  const Unique& u = unique[p];
  if (u.bytes.size() < 2) return;
  const auto* b = reinterpret_cast<const uint8_t*>(u.bytes.data());
  const uint16_t pair = static_cast<uint16_t>(b[u.anchor] | (b[u.anchor + 1] << 8));
  if (--pairLive[pair] == 0) pairFilter[pair >> 6] &= ~(uint64_t{1} << (pair & 63));
}

void MultiPatternSearcher::Impl::offerRun(const uint8_t* h, uint64_t n, uint64_t begin,
                                          uint64_t end, uint8_t value, uint64_t runStart,
                                          uint64_t runEnd) {
  const RunTable& table = runs[value];
  const uint64_t runLength = runEnd - runStart;
  const auto lower = std::lower_bound(
      table.bounded.begin(), table.bounded.end(), runLength,
      [](const RunRegistration& reg, uint64_t length) { return reg.length() < length; });
  const auto upper = std::upper_bound(
      lower, table.bounded.end(), runLength,
      [](uint64_t length, const RunRegistration& reg) { return length < reg.length(); });
  for (auto it = lower; it != upper; ++it) {
    if (unique[it->pattern].found >= 0 || runStart < it->start) continue;
    const uint64_t o = runStart - it->start;
    tryCandidate(it->pattern, o, h, n, begin, end, true);
  }
  for (const RunRegistration& reg : table.open) {
    if (reg.length() > runLength) break;
    if (unique[reg.pattern].found >= 0) continue;
    const size_t length = unique[reg.pattern].bytes.size();
    uint64_t o;
    if (reg.start == 0 && reg.end == length) {
      // Nothing but this byte: the first place in the run from which it fits.
      o = std::max(runStart, begin);
      if (o + length > runEnd) continue;
    } else if (reg.start == 0) {
      o = runEnd - reg.end;  // the image run ends where the pattern's does
    } else {
      if (runStart < reg.start) continue;
      o = runStart - reg.start;  // it starts where the pattern's does
    }
    tryCandidate(reg.pattern, o, h, n, begin, end, true);
  }
}

void MultiPatternSearcher::Impl::scanLong(const uint8_t* h, uint64_t n, uint64_t begin,
                                          uint64_t end) {
  if (remainingLong == 0 || n < kLongMin) return;
  // Every occurrence starting in [begin, end) has its detection word in
  // [first, last]; words must lie wholly inside the image.
  const uint64_t first = roundUp8(begin + groupMin);
  const uint64_t last = std::min(roundUp8(end - 1 + groupMax), (n - 8) & ~uint64_t{7});
  for (uint64_t a = first; a <= last; a += 8) {
    const uint64_t w = load64(h + a);
    const uint8_t low = static_cast<uint8_t>(w);
    if (w == low * kOnes) {
      uint64_t runEnd = a + 8;
      while (runEnd + 8 <= n && load64(h + runEnd) == w) runEnd += 8;
      while (runEnd < n && h[runEnd] == low) ++runEnd;
      if (hasRuns[low]) {
        uint64_t runStart = a;
        while (runStart >= 8 && load64(h + runStart - 8) == w) runStart -= 8;
        while (runStart > 0 && h[runStart - 1] == low) --runStart;
        offerRun(h, n, begin, end, low, runStart, runEnd);
        if (remainingLong == 0) return;
      }
      // The next word to look at holds the run's first different byte.
      a = (runEnd & ~uint64_t{7}) - 8;
      continue;
    }
    const uint64_t hash = w * kMul;
    const uint64_t bit = hash >> filterShift;
    if (((filter[bit >> 6] >> (bit & 63)) & 1) == 0) continue;
    const Slot* slot = findSlot(w);
    if (slot == nullptr || slot->live == 0) continue;
    for (uint32_t e = slot->begin; e < slot->begin + slot->count; ++e) {
      const WindowEntry& entry = entries[e];
      if (a < entry.offset) continue;
      tryCandidate(entry.pattern, a - entry.offset, h, n, begin, end, true);
    }
    if (remainingLong == 0) return;
  }
}

void MultiPatternSearcher::Impl::scanShort(const uint8_t* h, uint64_t n, uint64_t begin,
                                           uint64_t end) {
  if (remainingShort == 0) return;
  for (uint32_t p : singleBytes) {
    if (unique[p].found >= 0) continue;
    const void* hit = std::memchr(h + begin, static_cast<uint8_t>(unique[p].bytes[0]),
                                  static_cast<size_t>(end - begin));
    if (hit != nullptr) record(p, static_cast<const uint8_t*>(hit) - h, false);
  }
  if (pairEntries.empty() || n < 2) return;
  const uint64_t last = std::min(end - 1 + anchorMax, n - 2);
  for (uint64_t i = begin; i <= last; ++i) {
    const uint32_t pair = h[i] | (static_cast<uint32_t>(h[i + 1]) << 8);
    if (((pairFilter[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
    for (uint32_t e = pairStart[pair]; e < pairStart[pair + 1]; ++e) {
      const uint32_t p = pairEntries[e];
      const uint32_t k = unique[p].anchor;
      if (i < k || unique[p].found >= 0) continue;
      tryCandidate(p, i - k, h, n, begin, end, false);
    }
    if (remainingShort == 0) return;
  }
}

MultiPatternSearcher::MultiPatternSearcher(std::vector<std::string> bytePatterns)
    : impl_(std::make_unique<Impl>()) {
  impl_->build(std::move(bytePatterns));
}

MultiPatternSearcher::~MultiPatternSearcher() = default;

void MultiPatternSearcher::scan(std::span<const uint8_t> haystack, uint64_t begin,
                                uint64_t end) {
  const uint64_t n = haystack.size();
  end = std::min(end, n);
  if (begin >= end || allFound()) return;
  impl_->scanShort(haystack.data(), n, begin, end);
  impl_->scanLong(haystack.data(), n, begin, end);
}

int64_t MultiPatternSearcher::offsetOf(size_t i) const {
  if (i >= impl_->uniqueOf.size() || impl_->uniqueOf[i] == Impl::kNone) return -1;
  return impl_->unique[impl_->uniqueOf[i]].found;
}

bool MultiPatternSearcher::allFound() const {
  return impl_->remainingLong == 0 && impl_->remainingShort == 0;
}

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
      set.strPattern[i] = hexToBytes(set.strPattern[i]);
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
