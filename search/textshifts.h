// Every hit of a text under every shift of its character codes: the
// occurrences of all 231 candidates of makeCandidates (textsearch.h) in a
// fullflash, not only the first of each as the "search" button reports. The
// finder's text box lists them (texthits.h adds what it shows) and
// quendal-cli findtext --all prints them. All candidates are the same text
// shifted, so they share the differences between neighbouring bytes: one
// pass over the image finds them all, and at any offset at most one shift can
// match. Free of Qt: the text is its codes, one byte per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"

namespace quendal {

// At most this many hits are kept, the first ones in file order: a text of
// one or two characters matches almost everywhere under some shift, and a
// list longer than this is of no use to anyone reading it.
inline constexpr size_t kMaxTextHits = 10000;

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

// The same hits in the same order, each handed to onHit as it is found and
// none kept, so that there is no cap: the form for a caller that streams
// them. onHit returns false to stop. False when onHit or progress stopped
// the search.
bool forEachTextHit(std::string_view codes, std::span<const uint8_t> image,
                    const std::function<bool(const TextHit&)>& onHit,
                    const core::Progress& progress = {});

// The codes of a UTF-8 text (a command line argument) as the window takes
// the same text typed: each character's Latin-1 code, "?" for a character
// that Latin-1 lacks ("??" for one beyond U+FFFF, two UTF-16 units) and for
// every byte that is no part of a valid UTF-8 sequence; a leading byte order
// mark is dropped. Equal to textCodes(QString::fromUtf8(utf8)).
std::string latin1Codes(std::string_view utf8);

}  // namespace quendal
