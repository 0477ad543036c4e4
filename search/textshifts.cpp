#include "search/textshifts.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/mathconv.h"
#include "search/shifteddiffs.h"
#include "search/textsearch.h"

namespace quendal {
namespace {

constexpr int kNoShift = kFirstShift - 1;

// Collects the hits in file order up to the cap; false once one more was
// offered than the cap holds.
class HitList {
 public:
  explicit HitList(size_t maxHits) : max_(maxHits) {}
  bool add(uint64_t offset, int shift) {
    if (found_.hits.size() == max_) {
      found_.more = true;
      return false;
    }
    found_.hits.push_back(TextHit{offset, shift});
    return true;
  }
  TextHits& result() { return found_; }

 private:
  size_t max_;
  TextHits found_;
};

}  // namespace

std::string latin1Codes(std::string_view utf8) {
  std::string codes;
  codes.reserve(utf8.size());
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
  while (i < n) {
    const uint8_t lead = p[i];
    if (lead < 0x80) {
      codes.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The sequence's length, the lead's bits and the least code point that
    // needs that many bytes (a smaller one is an overlong form).
    size_t length = 0;
    uint32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, least = 0x10000;
    }
    bool valid = length != 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (p[i + k] & 0xC0) == 0x80;
      code = (code << 6) | (p[i + k] & 0x3Fu);
    }
    valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      // Each byte of a broken sequence is one replacement character.
      codes.push_back('?');
      ++i;
      continue;
    }
    if (code <= 0xFF) {
      codes.push_back(static_cast<char>(code));
    } else {
      codes.append(code > 0xFFFF ? "??" : "?");
    }
    i += length;
  }
  return codes;
}

TextHits findTextHits(std::string_view codes, std::span<const uint8_t> image, size_t maxHits,
                      const core::Progress& progress) {
  HitList list(maxHits);
  bool stoppedByProgress = false;
  auto counted = [&](uint64_t done, uint64_t total) {
    if (!progress || progress(done, total)) return true;
    stoppedByProgress = true;
    return false;
  };
  const bool finished = forEachTextHit(
      codes, image, [&](const TextHit& hit) { return list.add(hit.offset, hit.shift); },
      progress ? core::Progress(counted) : core::Progress());
  TextHits& found = list.result();
  found.cancelled = !finished && stoppedByProgress;
  return std::move(found);
}

namespace {

// The candidates that can occur, by their first byte: the shift whose
// pattern begins with that byte, kNoShift when none does.
std::array<int, 256> shiftsByFirstByte(std::string_view codes) {
  std::array<int, 256> shiftOf;
  shiftOf.fill(kNoShift);
  for (const Candidate& c : makeCandidates(codes)) {
    if (!c.codesInRange) continue;
    shiftOf[static_cast<uint8_t>(core::hexToBytes(c.hex)[0])] = c.shift;
  }
  return shiftOf;
}

// Offers each offset of [begin, end) where the differences of neighbouring
// bytes (modulo 256) match the first and the last of the codes' to offer(),
// in order; false once offer() said stop. Every offset when the codes are
// one byte long.
template <typename Offer>
bool offerPiece(const uint8_t* data, uint64_t begin, uint64_t end,
                const std::optional<EdgeDifferences>& edges, Offer& offer) {
  uint64_t p = begin;
  if (!edges) {
    for (; p < end; ++p)
      if (!offer(p)) return false;
    return true;
  }
#if defined(__SSE2__)
  // The loads reach offset p + m + 15 <= last + len - 1 for a block below
  // blocksEnd.
  const uint64_t blocksEnd = begin + (end - begin) / 16 * 16;
  while (p < blocksEnd) {
    const EdgeDifferences::Block block = edges->next(data, p, blocksEnd);
    for (unsigned mask = block.mask; mask != 0; mask &= mask - 1) {
      if (!offer(block.at + static_cast<unsigned>(__builtin_ctz(mask)))) return false;
    }
    p = block.mask != 0 ? block.at + 16 : blocksEnd;
  }
#endif
  for (; p < end; ++p)
    if (edges->at(data, p) && !offer(p)) return false;
  return true;
}

}  // namespace

bool forEachTextHit(std::string_view codes, std::span<const uint8_t> image,
                    const std::function<bool(const TextHit&)>& onHit,
                    const core::Progress& progress) {
  const uint64_t total = image.size();
  const size_t len = codes.size();
  if (len == 0 || len > total) {
    if (progress) (void)progress(total, total);
    return true;
  }
  const std::array<int, 256> shiftOf = shiftsByFirstByte(codes);
  // Every such pattern is the codes plus its shift: byte j lies rel[j]
  // above the first byte.
  const std::vector<int> rel = differencesFromFirst(codes);
  const uint8_t* data = image.data();
  // A hit at p? Then it is kept; false once the cap is passed.
  auto offer = [&](uint64_t p) {
    const int shift = shiftOf[data[p]];
    if (shift == kNoShift) return true;
    for (size_t j = 1; j < len; ++j) {
      if (static_cast<int>(data[p + j]) - data[p] != rel[j]) return true;
    }
    return onHit(TextHit{p, shift});
  };
  std::optional<EdgeDifferences> edges;
  if (len > 1) edges.emplace(codes);

  constexpr uint64_t kPiece = uint64_t{1} << 20;
  const uint64_t last = total - len;  // the last offset where a hit fits
  for (uint64_t begin = 0; begin <= last; begin += kPiece) {
    const uint64_t end = std::min(last + 1, begin + kPiece);  // offsets [begin, end)
    if (!offerPiece(data, begin, end, edges, offer)) return false;
    if (progress && !progress(end, total)) {
      // Stopped after the last piece is no stop: every hit was offered.
      return end >= last + 1;
    }
  }
  return true;
}

}  // namespace quendal
