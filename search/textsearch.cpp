#include "search/textsearch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"
#include "search/shifteddiffs.h"

namespace quendal {

std::vector<Candidate> makeCandidates(std::string_view codes) {
  std::vector<Candidate> candidates;
  candidates.reserve(kCandidateCount);
  for (int shift = kFirstShift; shift <= kLastShift; ++shift) {
    Candidate candidate;
    candidate.shift = shift;
    candidate.hex.reserve(codes.size() * 2);
    for (char c : codes) {
      const int v = static_cast<uint8_t>(c) + shift;
      std::string group =
          core::upperHex(v < 0 ? static_cast<uint64_t>(v & 0xFFFF) : static_cast<uint64_t>(v));
      if (group.size() < 2) group.insert(0, 1, '0');
      candidate.hex += group;
      if (v < 0 || v > 255) candidate.codesInRange = false;
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::string foundText(uint64_t offset) {
  return std::string(kFoundPrefix) + core::upperHex(offset);
}

std::string FastSearchString(std::string& strSearch, std::span<const uint8_t> image) {
  strSearch = core::hexToBytes(strSearch);
  const std::string& pattern = strSearch;
  if (pattern.empty()) return std::string(kResultNotFound);

  constexpr uint64_t kBlock = 2000;
  const uint64_t length = image.size();
  std::vector<uint8_t> joined;
  joined.reserve(kBlock + pattern.size());
  size_t carry = 0;  // the carry is kept at the front of joined
  for (uint64_t block = 1; block <= length + kBlock; block += kBlock) {
    const uint64_t begin = std::min(block - 1, length);
    const uint64_t end = std::min(block - 1 + kBlock, length);
    joined.resize(carry);
    joined.insert(joined.end(), image.begin() + static_cast<ptrdiff_t>(begin),
                  image.begin() + static_cast<ptrdiff_t>(end));
    const int64_t at = core::findFirst(joined, pattern);
    if (at >= 0) {
      return foundText(block - 1 + static_cast<uint64_t>(at) - carry);
    }
    const size_t blockSize = end - begin;
    const size_t keep = std::min(pattern.size() - 1, blockSize);
    std::copy(joined.end() - static_cast<ptrdiff_t>(keep), joined.end(), joined.begin());
    carry = keep;
  }
  return std::string(kResultNotFound);
}

std::string searchCandidate(const Candidate& candidate, std::span<const uint8_t> image) {
  if (!candidate.codesInRange) return std::string(kResultNotFound);
  std::string pattern = candidate.hex;
  return FastSearchString(pattern, image);
}

namespace {

constexpr uint64_t kProgressStep = 1 << 20;

// Past every offset: where a scan that has finished would go on.
constexpr uint64_t kDone = UINT64_MAX;

// The byte pattern of every candidate, and the candidates that have one.
struct Patterns {
  std::vector<std::string> bytes;  // by candidate
  std::vector<size_t> searched;    // the candidates with a pattern, in order
};

Patterns patternsOf(const std::vector<Candidate>& candidates) {
  Patterns patterns;
  patterns.bytes.resize(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].codesInRange) continue;
    patterns.bytes[i] = core::hexToBytes(candidates[i].hex);
    if (!patterns.bytes[i].empty()) patterns.searched.push_back(i);
  }
  return patterns;
}

// All the same text shifted? Then byte j of every pattern is its first byte
// plus the same difference rel[j], and the first byte names the candidate.
bool allShiftsOfOne(const Patterns& patterns, const std::vector<int>& rel) {
  for (size_t i : patterns.searched) {
    const std::string& p = patterns.bytes[i];
    if (p.size() != rel.size()) return false;
    for (size_t j = 1; j < p.size(); ++j) {
      if (static_cast<uint8_t>(p[j]) - static_cast<uint8_t>(p[0]) != rel[j]) return false;
    }
  }
  return true;
}

// Called when progress asked to stop: the candidates not yet decided.
void markNotSearched(std::vector<std::string>& results, std::span<const size_t> open) {
  for (size_t i : open) results[i] = std::string(kResultNotSearched);
}

// One search through the image for each pattern in turn.
void searchEachAlone(const Patterns& patterns, std::span<const uint8_t> image,
                     const core::Progress& progress, std::vector<std::string>& results) {
  const uint64_t total = image.size();
  const std::vector<size_t>& searched = patterns.searched;
  for (size_t n = 0; n < searched.size(); ++n) {
    const size_t i = searched[n];
    const int64_t at = core::findFirst(image, patterns.bytes[i]);
    if (at >= 0) results[i] = foundText(static_cast<uint64_t>(at));
    if (progress && !progress(total * (n + 1) / searched.size(), total) &&
        n + 1 < searched.size()) {
      markNotSearched(results, std::span(searched).subspan(n + 1));
      return;
    }
  }
}

// One pass through the image for patterns that are all one text shifted: a
// place where the bytes differ from the first one by rel is a match of the
// candidate that the first byte names, when that one is still waiting.
// REQUIRES: allShiftsOfOne(patterns, rel), rel.size() <= image.size().
class ShiftedScan {
 public:
  ShiftedScan(const Patterns& patterns, std::vector<int> rel, std::span<const uint8_t> image,
              const core::Progress& progress, std::vector<std::string>& results)
      : patterns_(patterns),
        base_(patterns.bytes[patterns.searched.front()]),
        rel_(std::move(rel)),
        data_(image.data()),
        total_(image.size()),
        last_(total_ - rel_.size()),
        progress_(progress),
        results_(results),
        nextReport_(progress ? kProgressStep : UINT64_MAX) {
    for (size_t i : patterns.searched) {
      const auto first = static_cast<uint8_t>(patterns.bytes[i][0]);
      if (!pending_[first]) ++remaining_;
      pending_[first] = true;
      byFirst_[first].push_back(i);
    }
  }

  // Scans until every candidate is found or the image ends; false when
  // progress asked to stop.
  bool run() {
    if (rel_.size() == 1) {
      scanBytes();
    } else {
      scanDifferences();
    }
    return !stopped_;
  }

  // The candidates not found (yet).
  std::vector<size_t> open() const {
    std::vector<size_t> open;
    for (size_t i : patterns_.searched)
      if (pending_[static_cast<uint8_t>(patterns_.bytes[i][0])]) open.push_back(i);
    return open;
  }

 private:
  // A match of the differences at p: exact when the first byte names a
  // waiting candidate. True when nothing is left to find.
  bool accept(uint64_t p) {
    const uint8_t first = data_[p];
    if (!pending_[first]) return false;
    for (size_t j = 1; j < rel_.size(); ++j) {
      if (static_cast<int>(data_[p + j]) - first != rel_[j]) return false;
    }
    for (size_t i : byFirst_[first]) results_[i] = foundText(p);
    pending_[first] = false;
    return --remaining_ == 0;
  }

  // Tells progress at every kProgressStep bytes; false when it asked to
  // stop. The scans keep the offset of the next report in a local (due), as
  // the members may change, for all the compiler knows, in any call.
  bool report(uint64_t p, uint64_t& due) {
    if (p < due) return true;
    nextReport_ = p + kProgressStep;
    if (!progress_(std::min(p, total_), total_)) stopped_ = true;
    due = nextReport_;
    return !stopped_;
  }

  uint8_t diffAt(uint64_t q) const { return static_cast<uint8_t>(data_[q + 1] - data_[q]); }

  void scanBytes() {
    uint64_t due = nextReport_;
    for (uint64_t p = 0; p <= last_; ++p) {
      if (accept(p) || !report(p, due)) break;
    }
  }

  // The sequence of differences between neighbouring bytes (modulo 256;
  // accept() then checks them exactly) is searched, with SSE2 where there is
  // one and by Horspool for the rest. Alignments are tried from left to
  // right, so each candidate's first match is its first occurrence.
  void scanDifferences() {
    const std::vector<uint8_t> diffs = neighbourDifferences(base_);
    uint64_t p = 0;
#if defined(__SSE2__)
    p = scanSixteenAtATime();
#endif
    scanByHorspool(diffs, p);
  }

#if defined(__SSE2__)
  // Sixteen alignments at a time: the first and the last difference are
  // compared for all of them at once, and only the alignments that pass both
  // are checked in full, in order. Returns where the rest of the scan starts:
  // kDone when there is nothing left to do.
  uint64_t scanSixteenAtATime() {
    const EdgeDifferences edges(base_);
    const uint64_t blocksEnd = (last_ + 1) / 16 * 16;  // each block's 16 alignments all fit
    uint64_t due = nextReport_;
    uint64_t p = 0;
    while (p < blocksEnd) {
      // Up to the first block at which a report is due.
      const uint64_t end =
          due >= blocksEnd ? blocksEnd : std::min(blocksEnd, (due + 15) / 16 * 16 + 16);
      const EdgeDifferences::Block block = edges.next(data_, p, end);
      for (unsigned mask = block.mask; mask != 0; mask &= mask - 1) {
        if (accept(block.at + static_cast<unsigned>(__builtin_ctz(mask)))) return kDone;
      }
      const uint64_t looked = block.mask != 0 ? block.at : end - 16;  // the last block looked at
      if (!report(looked, due)) return kDone;
      p = looked + 16;
    }
    return p;
  }
#endif

  // Nothing when p is kDone.
  void scanByHorspool(const std::vector<uint8_t>& diffs, uint64_t p) {
    const size_t m = diffs.size();
    std::array<size_t, 256> skip;
    skip.fill(m);
    for (size_t j = 0; j + 1 < m; ++j) skip[diffs[j]] = m - 1 - j;
    const uint64_t last = last_;
    uint64_t due = nextReport_;
    while (p <= last) {
      const uint8_t c = diffAt(p + m - 1);
      if (c == diffs[m - 1]) {
        size_t j = m - 1;
        while (j > 0 && diffAt(p + j - 1) == diffs[j - 1]) --j;
        if (j == 0 && accept(p)) return;
      }
      p += skip[c];
      if (!report(p, due)) return;
    }
  }

  const Patterns& patterns_;
  const std::string& base_;
  const std::vector<int> rel_;
  const uint8_t* data_;
  const uint64_t total_;
  const uint64_t last_;  // the last offset where a match fits
  const core::Progress& progress_;
  std::vector<std::string>& results_;
  // Candidates waiting for a match, by their first byte.
  std::array<std::vector<size_t>, 256> byFirst_;
  std::array<bool, 256> pending_{};
  size_t remaining_ = 0;
  uint64_t nextReport_;  // never when there is no progress to tell
  bool stopped_ = false;
};

}  // namespace

std::vector<std::string> searchCandidates(const std::vector<Candidate>& candidates,
                                          std::span<const uint8_t> image,
                                          const core::Progress& progress) {
  std::vector<std::string> results(candidates.size(), std::string(kResultNotFound));
  const Patterns patterns = patternsOf(candidates);
  const uint64_t total = image.size();
  if (patterns.searched.empty()) {
    if (progress) (void)progress(total, total);
    return results;
  }
  std::vector<int> rel = differencesFromFirst(patterns.bytes[patterns.searched.front()]);
  if (!allShiftsOfOne(patterns, rel)) {
    searchEachAlone(patterns, image, progress, results);
    return results;
  }
  if (rel.size() <= total) {
    ShiftedScan scan(patterns, std::move(rel), image, progress, results);
    if (!scan.run()) {
      markNotSearched(results, scan.open());
      return results;
    }
  }
  if (progress) (void)progress(total, total);
  return results;
}

core::Result<std::vector<std::string>> searchCandidatesInFile(
    const std::vector<Candidate>& candidates, const std::string& fullflash,
    bool visualSearchRunning, const core::Progress& progress) {
  std::vector<std::string> notSearched(candidates.size(), std::string(kResultNotSearched));
  if (visualSearchRunning || !core::existFile(fullflash)) return notSearched;
  core::MappedFile file;
  if (!file.open(fullflash).ok()) return notSearched;
  std::vector<std::string> results = searchCandidates(candidates, file.bytes(), progress);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) return unchanged;
  return results;
}

}  // namespace quendal
