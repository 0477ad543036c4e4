#include "search/textshifts.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mathconv.h"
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

bool forEachTextHit(std::string_view codes, std::span<const uint8_t> image,
                    const std::function<bool(const TextHit&)>& onHit,
                    const core::Progress& progress) {
  const uint64_t total = image.size();
  const size_t len = codes.size();
  if (len == 0 || len > total) {
    if (progress) (void)progress(total, total);
    return true;
  }
  // The candidates that can occur, by their first byte: the shift whose
  // pattern begins with that byte, kNoShift when none does.
  std::array<int, 256> shiftOf;
  shiftOf.fill(kNoShift);
  for (const Candidate& c : makeCandidates(codes)) {
    if (!c.codesInRange) continue;
    shiftOf[static_cast<uint8_t>(core::hexToBytes(c.hex)[0])] = c.shift;
  }
  // Every such pattern is the codes plus its shift: byte j lies rel[j]
  // above the first byte.
  std::vector<int> rel(len);
  for (size_t j = 0; j < len; ++j)
    rel[j] = static_cast<uint8_t>(codes[j]) - static_cast<uint8_t>(codes[0]);

  const uint8_t* data = image.data();
  const uint64_t last = total - len;  // the last offset where a hit fits
  // A hit at p? Then it is kept; false once the cap is passed.
  auto offer = [&](uint64_t p) {
    const int shift = shiftOf[data[p]];
    if (shift == kNoShift) return true;
    for (size_t j = 1; j < len; ++j) {
      if (static_cast<int>(data[p + j]) - data[p] != rel[j]) return true;
    }
    return onHit(TextHit{p, shift});
  };

  // The differences of neighbouring bytes modulo 256, compared first.
  const size_t m = len - 1;
  std::vector<uint8_t> diffs(m);
  for (size_t j = 0; j < m; ++j)
    diffs[j] =
        static_cast<uint8_t>(static_cast<uint8_t>(codes[j + 1]) - static_cast<uint8_t>(codes[j]));

  constexpr uint64_t kPiece = uint64_t{1} << 20;
  bool going = true;
  for (uint64_t begin = 0; begin <= last && going; begin += kPiece) {
    const uint64_t end = std::min(last + 1, begin + kPiece);  // offsets [begin, end)
    uint64_t p = begin;
    if (m == 0) {
      for (; p < end && going; ++p) going = offer(p);
    } else {
#if defined(__SSE2__)
      // Sixteen offsets at a time: the first and the last difference are
      // compared for all of them at once; the offsets that pass both are
      // checked in full, in order.
      const __m128i firstDiff = _mm_set1_epi8(static_cast<char>(diffs[0]));
      const __m128i lastDiff = _mm_set1_epi8(static_cast<char>(diffs[m - 1]));
      auto load = [data](uint64_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      };
      // The loads reach offset p + m + 15 <= last + len - 1 when p + 16 <= end.
      for (; p + 16 <= end && going; p += 16) {
        const __m128i head = _mm_cmpeq_epi8(_mm_sub_epi8(load(p + 1), load(p)), firstDiff);
        const __m128i tail = _mm_cmpeq_epi8(_mm_sub_epi8(load(p + m), load(p + m - 1)), lastDiff);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head, tail)));
        while (mask != 0 && going) {
          going = offer(p + static_cast<unsigned>(__builtin_ctz(mask)));
          mask &= mask - 1;
        }
      }
#endif
      for (; p < end && going; ++p) {
        if (static_cast<uint8_t>(data[p + 1] - data[p]) == diffs[0] &&
            static_cast<uint8_t>(data[p + m] - data[p + m - 1]) == diffs[m - 1])
          going = offer(p);
      }
    }
    if (going && progress && !progress(end, total)) {
      // Stopped after the last piece is no stop: every hit was offered.
      return end >= last + 1;
    }
  }
  return going;
}

}  // namespace quendal
