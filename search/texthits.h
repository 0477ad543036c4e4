// Every hit of a text under every shift of its character codes: the
// occurrences of all 231 candidates of makeCandidates (textsearch.h) in a
// fullflash, not only the first of each as the "search" button reports. The
// finder's text box lists them and quendal-cli findtext --all prints them.
// All candidates are the same text shifted, so they share the differences
// between neighbouring bytes: one pass over the image finds them all, and at
// any offset at most one shift can match.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "progress.h"

namespace quendal {

// At most this many hits are kept, the first ones in file order: a text of
// one or two characters matches almost everywhere under some shift, and a
// list longer than this is of no use to anyone reading it.
inline constexpr size_t kMaxTextHits = 10000;

// Characters shown on each side of a hit.
inline constexpr size_t kTextContext = 8;

// Shown for a byte that, less the shift, is no printable character.
inline constexpr char16_t kUnprintable = u'\u2022';

struct TextHit {
  uint64_t offset = 0;
  int shift = 0;  // kFirstShift .. kLastShift: the bytes are the codes plus shift
  bool operator==(const TextHit&) const = default;
};

struct TextHits {
  std::vector<TextHit> hits;  // by offset (then shift), at most the cap
  bool more = false;          // there are more than the cap (hits holds the first ones)
  bool cancelled = false;     // progress asked to stop: hits holds those found before
};

// Every occurrence of every candidate of the codes (one byte per character,
// as makeCandidates(std::string_view) takes them) whose shifted codes all
// lie within 0..255, overlapping ones included, sorted by offset then shift.
// The empty text has no hits. At most maxHits are kept; `more` says that a
// further one exists. progress hears bytes done and total about every MiB
// and stops the search when it answers false.
TextHits findTextHits(std::string_view codes, std::span<const uint8_t> image,
                      size_t maxHits = kMaxTextHits, const core::Progress& progress = {});
// The same for a typed text, its characters taken as makeCandidates(QString)
// takes them (Latin-1, "?" for the others).
TextHits findTextHits(const QString& text, std::span<const uint8_t> image,
                      size_t maxHits = kMaxTextHits, const core::Progress& progress = {});

// The codes that the QString form of makeCandidates and findTextHits take.
std::string textCodes(const QString& text);

// The text around a hit, decoded with its shift: every byte less the shift,
// as a Latin-1 character when that is printable (0x20..0x7E, 0xA0..0xFF),
// else kUnprintable. `before` and `after` hold up to `context` bytes on each
// side (fewer at the ends of the image), `match` the hit's own length bytes.
struct TextAround {
  QString before, match, after;
};
TextAround textAround(std::span<const uint8_t> image, const TextHit& hit, size_t length,
                      size_t context = kTextContext);

// "no hits", "1 hit", "N hits", or "more than N hits" when the cap was hit.
QString hitCountText(const TextHits& found, size_t maxHits = kMaxTextHits);

}  // namespace quendal
