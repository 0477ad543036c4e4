// The hex string search: the 231 candidates of a text (its characters'
// codes shifted by -97 .. +133, as hex strings) and their search in the
// fullflash, with the result texts the window shows one by one and
// quendal-cli prints.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"

// Only the window's typed texts are QString; quendal-cli takes bytes.
class QString;

namespace quendal {

inline constexpr int kFirstShift = -97;
inline constexpr int kLastShift = 133;
inline constexpr int kCandidateCount = kLastShift - kFirstShift + 1;  // 231

// The result texts of a candidate's search.
inline constexpr std::string_view kFoundPrefix = "ja, Offset 0x";
inline constexpr std::string_view kResultNotFound = "nein";
inline constexpr std::string_view kResultNotSearched = "noch nicht gesucht";

struct Candidate {
  int shift = 0;             // kFirstShift .. kLastShift
  std::string hex;           // the list entry
  bool codesInRange = true;  // every shifted code stayed within 0..255
};

// The 231 candidates of a text, for the shifts -97 .. +133 in this order
// (entry k, from 0, has shift k - 97). Each character's code plus the shift
// is written in upper-case hex, at least two digits; a negative sum as its
// 16-bit two's complement (four digits), a sum above 255 in three digits.
// The QString form takes each character's Latin-1 code ("?" for characters
// that Latin-1 lacks); the byte form takes the bytes as codes.
std::vector<Candidate> makeCandidates(const QString& text);
std::vector<Candidate> makeCandidates(std::string_view codes);

// "ja, Offset 0x" + offset in upper-case hex.
std::string foundText(uint64_t offset);

// One hex string searched as the form's FastSearchString does it: the odd
// last digit dropped, each pair converted by HexToLong's rule, the image
// read in blocks of 2000 bytes with the carry of the last (length - 1)
// bytes, the first match reported. strSearch holds the pattern bytes on
// return. An empty pattern is "nein". This is the reference the fast search
// is measured against; the window uses searchCandidates().
std::string FastSearchString(std::string& strSearch, std::span<const uint8_t> image);

// One candidate: "nein" when a code left 0..255, else FastSearchString.
std::string searchCandidate(const Candidate& candidate, std::span<const uint8_t> image);

// All candidates at once, with the same results as searchCandidate for each
// (except that a pattern longer than 2001 bytes is found wherever it lies).
// progress hears bytes done and total now and then (the window moves
// SearchBar and processes its events); when it answers false the search ends there: what was found
// stays, every other result is "noch nicht gesucht". Candidates made by makeCandidates are all the
// same text shifted, so they share the differences between consecutive bytes: one pass over the
// image finds them all. Other lists are searched candidate by candidate.
std::vector<std::string> searchCandidates(const std::vector<Candidate>& candidates,
                                          std::span<const uint8_t> image,
                                          const core::Progress& progress = {});

// The search of the "search" button on a file: every result is "noch nicht
// gesucht" when the file cannot be read or a visual search is running. A
// file that changed while it was read (another program cut it short) gives
// no results but a Status that names the change.
core::Result<std::vector<std::string>> searchCandidatesInFile(
    const std::vector<Candidate>& candidates, const std::string& fullflash,
    bool visualSearchRunning, const core::Progress& progress = {});

}  // namespace quendal
