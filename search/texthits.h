// What the finder's text box shows of the hits of textshifts.h: the typed
// text (a QString) taken as codes, the text around a hit decoded with its
// shift, and the count of hits.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "search/textshifts.h"

namespace quendal {

// Characters shown on each side of a hit.
inline constexpr size_t kTextContext = 8;

// Shown for a byte that, less the shift, is no printable character.
inline constexpr char16_t kUnprintable = u'\u2022';

// findTextHits for a typed text, its characters taken as
// makeCandidates(QString) takes them (Latin-1, "?" for the others).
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
