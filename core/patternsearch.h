// Locating picture bytes in a fullflash: the first occurrence of each pattern.
// FindPattern searches one pattern; FindPatternSet searches many in one pass
// over a memory-mapped image, with an index built once per search. Results
// are the found text of a row: "0x" + offset, "no", or (FindPattern only)
// "not searched yet" when the file cannot be opened. An empty pattern is not
// found. Patterns of any length are found wherever they lie. A file that
// changes while it is searched (another program cuts it short) gives no
// results but an error that says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace core {

// Offset of the first occurrence of needle in haystack, or -1. An empty
// needle gives -1.
int64_t findFirst(std::span<const uint8_t> haystack, std::string_view needle);

// patternHex: a hex string (an odd last digit is dropped). When the file
// changed while it was read the result is "not searched yet" and
// *readError, when given, names the change; otherwise *readError is ok.
std::string FindPattern(const std::string& patternHex, const std::string& path,
                        Status* readError = nullptr);

// Many patterns at once. Built once from byte patterns; scan() may be called
// on consecutive pieces of one image (pass the same haystack and growing
// ranges) so that the caller can keep its window responsive between pieces.
class MultiPatternSearcher {
 public:
  explicit MultiPatternSearcher(std::vector<std::string> bytePatterns);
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

// The record that the search of all elements fills. Entry i serves table row
// intRow[i]; entries with an empty pattern take no part. Any size.
struct PatternSet {
  std::vector<std::string> strPattern;  // in: hex string; out: the bytes
  std::vector<std::string> strResult;   // out: "no" or "0x" + offset
  std::vector<bool> boolFound;          // out
  std::vector<int> intRow;              // copied through
  // out: an error when the file changed while it was read; every result
  // then stays "no" and means nothing.
  Status readError;
  void resize(size_t n) {
    strPattern.resize(n);
    strResult.resize(n);
    boolFound.resize(n);
    intRow.resize(n);
  }
  size_t size() const { return strPattern.size(); }
};

// Progress of a long search: called now and then with bytes done and total;
// returning false stops the search early (results so far stay).
using SearchProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Searches entries 0..highestIndex of the set in the file. Converts the
// caller's patterns to bytes in place and returns the results. A file that
// cannot be opened leaves every result "no".
PatternSet FindPatternSet(PatternSet& set, int highestIndex, const std::string& path,
                          const SearchProgress& progress = {});

}  // namespace core
