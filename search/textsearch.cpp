#include "search/textsearch.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"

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

std::vector<std::string> searchCandidates(const std::vector<Candidate>& candidates,
                                          std::span<const uint8_t> image,
                                          const core::Progress& progress) {
  std::vector<std::string> results(candidates.size(), std::string(kResultNotFound));
  std::vector<std::string> patterns(candidates.size());
  std::vector<size_t> searched;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].codesInRange) continue;
    patterns[i] = core::hexToBytes(candidates[i].hex);
    if (!patterns[i].empty()) searched.push_back(i);
  }
  const uint64_t total = image.size();
  if (searched.empty()) {
    if (progress) (void)progress(total, total);
    return results;
  }
  // Called when progress asked to stop: the candidates not yet decided.
  const auto notSearchedFrom = [&](const std::vector<size_t>& open) {
    for (size_t i : open) results[i] = std::string(kResultNotSearched);
    return results;
  };

  // All the same text shifted? Then byte j of every pattern is its first
  // byte plus the same difference, and the first byte names the candidate.
  const std::string& base = patterns[searched.front()];
  std::vector<int> rel(base.size());
  for (size_t j = 0; j < base.size(); ++j) {
    rel[j] = static_cast<uint8_t>(base[j]) - static_cast<uint8_t>(base[0]);
  }
  bool shared = true;
  for (size_t i : searched) {
    const std::string& p = patterns[i];
    if (p.size() != base.size()) {
      shared = false;
      break;
    }
    for (size_t j = 1; j < p.size() && shared; ++j) {
      shared = static_cast<uint8_t>(p[j]) - static_cast<uint8_t>(p[0]) == rel[j];
    }
    if (!shared) break;
  }

  constexpr uint64_t kProgressStep = 1 << 20;
  if (!shared) {
    for (size_t n = 0; n < searched.size(); ++n) {
      const size_t i = searched[n];
      const int64_t at = core::findFirst(image, patterns[i]);
      if (at >= 0) results[i] = foundText(static_cast<uint64_t>(at));
      if (progress && !progress(total * (n + 1) / searched.size(), total) &&
          n + 1 < searched.size())
        return notSearchedFrom(
            std::vector<size_t>(searched.begin() + static_cast<ptrdiff_t>(n) + 1, searched.end()));
    }
    return results;
  }

  // Candidates waiting for a match, by their first byte.
  std::array<std::vector<size_t>, 256> byFirst;
  std::array<bool, 256> pending{};
  size_t remaining = 0;
  for (size_t i : searched) {
    const uint8_t first = static_cast<uint8_t>(patterns[i][0]);
    if (!pending[first]) ++remaining;
    pending[first] = true;
    byFirst[first].push_back(i);
  }
  const size_t len = base.size();
  if (len > total) {
    if (progress) (void)progress(total, total);
    return results;
  }
  const uint8_t* data = image.data();
  const uint64_t last = total - len;  // the last offset where a match fits
  // A match of the differences at p: exact when the first byte names a
  // waiting candidate. True when nothing is left to find.
  auto accept = [&](uint64_t p) {
    const uint8_t first = data[p];
    if (!pending[first]) return false;
    for (size_t j = 1; j < len; ++j) {
      if (static_cast<int>(data[p + j]) - first != rel[j]) return false;
    }
    for (size_t i : byFirst[first]) results[i] = foundText(p);
    pending[first] = false;
    return --remaining == 0;
  };
  uint64_t nextReport = kProgressStep;
  bool stopped = false;
  // False when progress asked to stop.
  auto report = [&](uint64_t p) {
    if (progress && p >= nextReport) {
      nextReport = p + kProgressStep;
      if (!progress(std::min(p, total), total)) stopped = true;
    }
    return !stopped;
  };

  if (len == 1) {
    for (uint64_t p = 0; p <= last; ++p) {
      if (accept(p) || !report(p)) break;
    }
  } else {
    // The sequence of differences between neighbouring bytes (modulo 256;
    // accept() then checks them exactly) is searched, with SSE2 where there
    // is one and by Horspool for the rest. Alignments are tried from left
    // to right, so each candidate's first match is its first occurrence.
    const size_t m = len - 1;
    std::vector<uint8_t> diffs(m);
    for (size_t j = 0; j < m; ++j) {
      diffs[j] =
          static_cast<uint8_t>(static_cast<uint8_t>(base[j + 1]) - static_cast<uint8_t>(base[j]));
    }
    std::array<size_t, 256> skip;
    skip.fill(m);
    for (size_t j = 0; j + 1 < m; ++j) skip[diffs[j]] = m - 1 - j;
    auto diffAt = [data](uint64_t q) { return static_cast<uint8_t>(data[q + 1] - data[q]); };
    uint64_t p = 0;
    bool done = false;
#if defined(__SSE2__)
    // Sixteen alignments at a time: the first and the last difference are
    // compared for all of them at once, and only the alignments that pass
    // both are checked in full, in order.
    const __m128i firstDiff = _mm_set1_epi8(static_cast<char>(diffs[0]));
    const __m128i lastDiff = _mm_set1_epi8(static_cast<char>(diffs[m - 1]));
    auto load = [data](uint64_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    for (; p + 15 <= last && !done; p += 16) {
      const __m128i head = _mm_cmpeq_epi8(_mm_sub_epi8(load(p + 1), load(p)), firstDiff);
      const __m128i tail = _mm_cmpeq_epi8(_mm_sub_epi8(load(p + m), load(p + m - 1)), lastDiff);
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head, tail)));
      while (mask != 0 && !done) {
        done = accept(p + static_cast<unsigned>(__builtin_ctz(mask)));
        mask &= mask - 1;
      }
      if (!report(p)) done = true;
    }
#endif
    while (p <= last && !done) {
      const uint8_t c = diffAt(p + m - 1);
      if (c == diffs[m - 1]) {
        size_t j = m - 1;
        while (j > 0 && diffAt(p + j - 1) == diffs[j - 1]) --j;
        if (j == 0) done = accept(p);
      }
      p += skip[c];
      if (!report(p)) done = true;
    }
  }
  if (stopped) {
    std::vector<size_t> open;
    for (size_t i : searched)
      if (pending[static_cast<uint8_t>(patterns[i][0])]) open.push_back(i);
    return notSearchedFrom(open);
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
