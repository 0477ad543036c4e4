#include "core/patternsearch.h"

#include <string.h>  // memmem
#include <algorithm>
#include <array>

#include "core/elementtable.h"
#include "core/fingerprintindex.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/patternindex.h"
#include "core/shortindex.h"
#include "core/wordindex.h"

namespace core {

int64_t findFirst(std::span<const uint8_t> haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return -1;
  const void* hit = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
  if (hit == nullptr) return -1;
  return static_cast<const uint8_t*>(hit) - haystack.data();
}

Result<std::string> FindPattern(const std::string& patternHex, const std::string& path) {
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
  if (Status unchanged = file.checkUnchanged(); !unchanged.ok()) return unchanged;
  return at < 0 ? std::string(kNotFound) : hexOffset(static_cast<uint64_t>(at));
}

// How the search of many patterns works.
//
// Each distinct pattern goes to one of three indexes:
// - the word index (wordindex.h): patterns of 15 bytes or more by 8-byte
//   words, and those of 7 to 14 bytes by 4-byte words, the halves of the same
//   8-byte words, in one pass;
// - the fingerprint index (fingerprintindex.h), ahead of the word index: up
//   to 32 patterns of 3 to 14 bytes, not all one byte value, when the
//   processor has AVX2; with more of them the fingerprints would pass too
//   often;
// - the short index (shortindex.h): the rest, of 1 to 6 bytes, at every
//   offset.
//
// A single search or a few patterns over a small image cost little more than
// building the index, so the tables are sized by the patterns that use them
// and made only when some pattern does: the buckets of pairs and the tables
// of runs hold only the pairs and byte values in use.

using patternindex::FingerprintIndex;
using patternindex::kMul;
using patternindex::kNone;
using patternindex::ShortIndex;
using patternindex::Unique;
using patternindex::WordScan;

struct MultiPatternSearcher::Impl {
  std::vector<Unique> unique;
  std::vector<uint64_t> uniqueOf;  // the caller's index -> unique index, kNone when empty
  WordScan words{unique};
  ShortIndex few{unique};
  FingerprintIndex prints{unique};
  std::vector<size_t> firstOf;  // unique index -> the caller's first index
  Occurrence callersEvery;
  patternindex::EveryOccurrence every;

  Impl(std::vector<std::string>&& patterns, Occurrence everyOccurrence);

 private:
  void keepEachOnce(std::vector<std::string>& patterns);
  void buildIndexes();
};

MultiPatternSearcher::Impl::Impl(std::vector<std::string>&& patterns, Occurrence everyOccurrence)
    : callersEvery(std::move(everyOccurrence)) {
  if (callersEvery) {
    every = [this](uint32_t p, uint64_t offset) { callersEvery(firstOf[p], offset); };
    words.reportEvery(&every);
    few.reportEvery(&every);
    prints.reportEvery(&every);
  }
  keepEachOnce(patterns);
  buildIndexes();
}

// Detect files list the same picture more than once: search each once.
// One flat table of twice the patterns' number: no allocation a pattern.
void MultiPatternSearcher::Impl::keepEachOnce(std::vector<std::string>& patterns) {
  uniqueOf.assign(patterns.size(), kNone);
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
  unique.resize(firstOf.size());
  for (size_t p = 0; p < firstOf.size(); ++p) unique[p].bytes = std::move(patterns[firstOf[p]]);
}

// Each pattern goes to the index that serves its kind.
void MultiPatternSearcher::Impl::buildIndexes() {
  // A few short patterns go by fingerprint; many, whose fingerprints would
  // pass too much, by the scalar word and pair paths, and so do those of one
  // byte value throughout, which have no fingerprint of different bytes.
  auto printable = [](const std::string& b) {
    return b.size() >= FingerprintIndex::kPrint && b.size() < WordScan::Wide::kGroup &&
           b.find_first_not_of(b[0]) != std::string::npos;
  };
  const size_t printables = static_cast<size_t>(std::count_if(
      unique.begin(), unique.end(), [&](const Unique& u) { return printable(u.bytes); }));
  const bool byPrint =
      printables <= FingerprintIndex::kMaxPatterns && FingerprintIndex::available();
  for (uint32_t p = 0; p < unique.size(); ++p) {
    const size_t length = unique[p].bytes.size();
    // A printable pattern is shorter than a wide group, and every pattern of
    // a wide group or longer is long enough for the narrow one too.
    static_assert(WordScan::Wide::kGroup >= WordScan::Narrow::kGroup);
    if (byPrint && printable(unique[p].bytes)) {
      prints.add(p);
    } else if (length >= WordScan::Narrow::kGroup) {
      words.add(p);
    } else {
      few.add(p);
    }
  }
  words.finish();
  few.finish();
  prints.finish();
}

MultiPatternSearcher::MultiPatternSearcher(std::vector<std::string> bytePatterns)
    : impl_(std::make_unique<Impl>(std::move(bytePatterns), Occurrence{})) {}

MultiPatternSearcher::MultiPatternSearcher(std::vector<std::string> bytePatterns, Occurrence every)
    : impl_(std::make_unique<Impl>(std::move(bytePatterns), std::move(every))) {}

MultiPatternSearcher::~MultiPatternSearcher() = default;

void MultiPatternSearcher::scan(std::span<const uint8_t> haystack, uint64_t begin, uint64_t end) {
  const uint64_t n = haystack.size();
  end = std::min(end, n);
  if (begin >= end || allFound()) return;
  impl_->few.scan(haystack.data(), n, begin, end);
  impl_->prints.scan(haystack.data(), n, begin, end);
  impl_->words.scan(haystack.data(), n, begin, end);
}

int64_t MultiPatternSearcher::offsetOf(size_t i) const {
  if (i >= impl_->uniqueOf.size() || impl_->uniqueOf[i] == kNone) return -1;
  return impl_->unique[impl_->uniqueOf[i]].found;
}

bool MultiPatternSearcher::allFound() const {
  return impl_->words.done() && impl_->few.done() && impl_->prints.done();
}

std::string foundText(std::optional<uint64_t> offset) {
  return offset ? hexOffset(*offset) : std::string(kNotFound);
}

Result<FoundOffsets> FindPatternSet(const PatternSet& set, int highestIndex,
                                    const std::string& path, const Progress& progress) {
  FoundOffsets offsets(set.size());
  const size_t count =
      highestIndex < 0 ? 0 : std::min(set.size(), static_cast<size_t>(highestIndex) + 1);

  MappedFile file;
  if (count == 0 || !file.open(path).ok()) return offsets;
  const uint64_t n = file.size();
  std::vector<std::string> patterns(count);
  for (size_t i = 0; i < count; ++i) patterns[i] = hexToBytes(set.strPattern[i]);
  MultiPatternSearcher searcher(std::move(patterns));

  // Pieces of 1 MiB let the caller's window breathe between them.
  constexpr uint64_t kPiece = uint64_t{1} << 20;
  if (progress && !progress(0, n)) return offsets;
  for (uint64_t begin = 0; begin < n && !searcher.allFound() && !file.cutShort(); begin += kPiece) {
    const uint64_t end = std::min(n, begin + kPiece);
    searcher.scan(file.bytes(), begin, end);
    if (progress && !progress(end, n)) break;
  }
  if (Status unchanged = file.checkUnchanged(); !unchanged.ok()) return unchanged;
  for (size_t i = 0; i < count; ++i) {
    if (const int64_t at = searcher.offsetOf(i); at >= 0) offsets[i] = static_cast<uint64_t>(at);
  }
  return offsets;
}

}  // namespace core
