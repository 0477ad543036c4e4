// Locating picture bytes in a fullflash: the first occurrence of each pattern.
// FindPattern searches one pattern and gives the found text of a row: "0x" +
// offset, "no", or "not searched yet" when the file cannot be opened.
// FindPatternSet searches many in one pass over a memory-mapped image, with
// an index built once per search, and gives the offset of each. An empty
// pattern is not found. Patterns of any length are found wherever they lie.
// A file that changes while it is searched (another program cuts it short)
// gives no results but an error that says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "core/status.h"

namespace core {

// Offset of the first occurrence of needle in haystack, or -1. An empty
// needle gives -1.
int64_t findFirst(std::span<const uint8_t> haystack, std::string_view needle);

// patternHex: a hex string (an odd last digit is dropped). The found text,
// or, when the file changed while it was read, the Status that names the
// change.
Result<std::string> FindPattern(const std::string& patternHex, const std::string& path);

// Many patterns at once. Built once from byte patterns; scan() may be called
// on consecutive pieces of one image (pass the same haystack and growing
// ranges) so that the caller can keep its window responsive between pieces.
class MultiPatternSearcher {
 public:
  explicit MultiPatternSearcher(std::vector<std::string> bytePatterns);
  // Told every occurrence (pattern index, offset) that starts in a scanned
  // range, some more than once; no pattern is ever done, so offsetOf() stays
  // -1. Of equal patterns only the first is told. For the candidates of the
  // near search: patterns all of one byte value are best kept out (they
  // occur at every byte of an erased area).
  using Occurrence = std::function<void(size_t pattern, uint64_t offset)>;
  MultiPatternSearcher(std::vector<std::string> bytePatterns, Occurrence every);
  ~MultiPatternSearcher();
  MultiPatternSearcher(const MultiPatternSearcher&) = delete;
  MultiPatternSearcher& operator=(const MultiPatternSearcher&) = delete;

  // Considers every occurrence that starts at an offset in [begin, end) of
  // haystack (it may extend past end). Patterns already found are skipped.
  void scan(std::span<const uint8_t> haystack, uint64_t begin, uint64_t end);
  // After scanning the whole haystack: first offset of pattern i, or -1.
  int64_t offsetOf(size_t i) const;
  bool allFound() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The patterns of the search of all elements: entry i is a hex string (an
// odd last digit is dropped, a non-digit counts as 0); an empty entry takes
// no part. Any size. The search leaves it as it is.
struct PatternSet {
  std::vector<std::string> strPattern;
  void resize(size_t n) { strPattern.resize(n); }
  size_t size() const { return strPattern.size(); }
};

// What the search of all elements found: one entry for each entry of the
// set, the offset of its first occurrence or nothing.
using FoundOffsets = std::vector<std::optional<uint64_t>>;

// The found text of an element row for an offset: "0x" + offset in
// upper-case hex, or "no".
std::string foundText(std::optional<uint64_t> offset);

// Searches entries 0..highestIndex of the set in the file; the offsets of
// the other entries stay empty. A file that cannot be opened leaves every
// offset empty. progress hears bytes done and total about every MiB;
// answering false stops the search early (offsets found so far stay). A
// file that changed while it was read gives no offsets but the Status that
// names the change.
Result<FoundOffsets> FindPatternSet(const PatternSet& set, int highestIndex,
                                    const std::string& path, const Progress& progress = {});

}  // namespace core
