// The window's side of the text search: typed texts (QString) taken as the
// codes that textsearch.cpp and textshifts.cpp search, and the texts the
// finder shows of a hit.
#include "search/texthits.h"

#include <QByteArray>
#include <algorithm>

#include "search/textsearch.h"

namespace quendal {

std::vector<Candidate> makeCandidates(const QString& text) {
  const QByteArray latin = text.toLatin1();
  return makeCandidates(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

std::string textCodes(const QString& text) {
  const QByteArray latin = text.toLatin1();
  return std::string(latin.constData(), static_cast<size_t>(latin.size()));
}

TextHits findTextHits(const QString& text, std::span<const uint8_t> image, size_t maxHits,
                      const core::Progress& progress) {
  return findTextHits(textCodes(text), image, maxHits, progress);
}

TextAround textAround(std::span<const uint8_t> image, const TextHit& hit, size_t length,
                      size_t context) {
  const uint64_t size = image.size();
  const uint64_t begin = std::min(hit.offset, size);
  const uint64_t end = std::min<uint64_t>(size, begin + length);
  auto decode = [&](uint64_t from, uint64_t to) {
    QString text;
    text.reserve(static_cast<qsizetype>(to - from));
    for (uint64_t i = from; i < to; ++i) {
      const int code = image[i] - hit.shift;
      const bool printable = (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF);
      text += printable ? QChar(static_cast<char16_t>(code)) : QChar(kUnprintable);
    }
    return text;
  };
  TextAround around;
  around.before = decode(begin - std::min<uint64_t>(begin, context), begin);
  around.match = decode(begin, end);
  around.after = decode(end, std::min<uint64_t>(size, end + context));
  return around;
}

QString hitCountText(const TextHits& found, size_t maxHits) {
  if (found.more) return QStringLiteral("more than %1 hits").arg(maxHits);
  if (found.hits.empty()) return QStringLiteral("no hits");
  if (found.hits.size() == 1) return QStringLiteral("1 hit");
  return QStringLiteral("%1 hits").arg(found.hits.size());
}

}  // namespace quendal
