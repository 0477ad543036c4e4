#include "searchlogic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "flashfile.h"
#include "mathconv.h"
#include "patternsearch.h"
#include "raster.h"

namespace quendal {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string upperHex(uint64_t value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.push_back(kHexDigits[value & 0xF]);
    value >>= 4;
  }
  return {digits.rbegin(), digits.rend()};
}

bool isIgnoredBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isWhole(double value) { return std::isfinite(value) && value == std::floor(value); }

// The whole text (blanks around it allowed) as a decimal number, or NaN when
// anything else stands in it.
double strictNumber(const QString& text) {
  std::string s = text.trimmed().toStdString();
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  if (s.empty() || s.front() == '+') return std::nan("");
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nan("");
  return value;
}

// Length of TrimToRows(text, bytesPerRow) for a text of this length: the
// result is always a prefix, so the characters themselves do not matter.
// REQUIRES: bytesPerRow != 0.
qsizetype trimmedLength(qsizetype length, int bytesPerRow) {
  if (length <= 0) return 0;
  const qsizetype even = length - (length % 2);
  const qsizetype bytes = even / 2;
  const qsizetype rowBytes = std::abs(bytesPerRow);
  return even - 2 * (bytes % rowBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int64_t divideRoundHalfEven(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  int64_t remainder = numerator % denominator;
  // Bring the remainder into [0, denominator) so that the quotient is the floor.
  if (remainder < 0) {
    remainder += denominator;
    --quotient;
  }
  const int64_t rest = denominator - remainder;  // compare 2r with d without overflow
  if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

double leadingNumber(const QString& text) {
  std::string number;
  bool signAllowed = true, pointSeen = false, mantissaDigits = false;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto skipBlanks = [&] {
    while (i < n && isIgnoredBlank(text[i])) ++i;
  };
  for (skipBlanks(); i < n; skipBlanks()) {
    const QChar c = text[i];
    if (signAllowed && (c == u'+' || c == u'-')) {
      if (c == u'-') number.push_back('-');
      signAllowed = false;
      ++i;
    } else if (c.isDigit() && c.unicode() < 128) {
      number.push_back(static_cast<char>(c.unicode()));
      mantissaDigits = true;
      signAllowed = false;
      ++i;
    } else if (c == u'.' && !pointSeen) {
      number.push_back('.');
      pointSeen = true;
      signAllowed = false;
      ++i;
    } else {
      break;
    }
  }
  // An exponent counts only when digits follow it.
  if (mantissaDigits && i < n) {
    const QChar e = text[i].toLower();
    if (e == u'e' || e == u'd') {
      qsizetype j = i + 1;
      std::string exponent = "e";
      while (j < n && isIgnoredBlank(text[j])) ++j;
      if (j < n && (text[j] == u'+' || text[j] == u'-')) {
        if (text[j] == u'-') exponent.push_back('-');
        ++j;
      }
      bool expDigits = false;
      for (; j < n; ++j) {
        const QChar c = text[j];
        if (isIgnoredBlank(c)) continue;
        if (!c.isDigit() || c.unicode() >= 128) break;
        exponent.push_back(static_cast<char>(c.unicode()));
        expDigits = true;
      }
      if (expDigits) number += exponent;
    }
  }
  if (!mantissaDigits) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign and the size of the
    // exponent tell which.
    const bool negative = number.front() == '-';
    const auto e = number.find('e');
    const bool tiny = e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
    if (tiny) return 0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return 0;
  return value;
}

// ---------------------------------------------------------------------------
// Visual search inputs

Parsed<int16_t> parseRowWidth(const QString& text) {
  const double value = strictNumber(text);
  if (!isWhole(value) || value < 1 || value > 32767) {
    return {0, "The row width must be a whole number of bytes from 1 to 32767."};
  }
  return {static_cast<int16_t>(value), {}};
}

Parsed<int32_t> parseOffset(const QString& text) {
  // One byte per character, so that HexToLong counts the positions of the
  // characters the user sees.
  QByteArray latin = text.toLatin1();
  std::string_view digits(latin.constData(), static_cast<size_t>(latin.size()));
  if (digits.substr(0, 2) == "0x") digits.remove_prefix(2);
  constexpr const char* kTooLarge = "The offset must be a hexadecimal number from 0 to 7FFFFFFE.";
  int32_t value = 0;
  try {
    value = core::HexToLong(digits);
  } catch (const core::MathError&) {
    return {0, kTooLarge};
  }
  if (value > 0x7FFFFFFE || value < 0) return {0, kTooLarge};
  return {value, {}};
}

Parsed<int16_t> parsePauseTenths(const QString& text) {
  const double value = roundHalfEven(leadingNumber(text));
  if (!(value >= 0 && value <= 32767)) {
    return {0, "The pause time must be a number of tenths of a second from 0 to 32767."};
  }
  return {static_cast<int16_t>(value), {}};
}

// ---------------------------------------------------------------------------
// FlashRowReader

FlashRowReader::~FlashRowReader() { close(); }

FlashRowReader::FlashRowReader(FlashRowReader&& other) noexcept
    : fd_(std::move(other.fd_)), length_(std::exchange(other.length_, 0)) {}

FlashRowReader& FlashRowReader::operator=(FlashRowReader&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::move(other.fd_);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

core::Status FlashRowReader::open(const std::string& path) {
  close();
  if (path.empty()) return core::Status::Error("No file name given");
  core::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return core::Status::Error(core::errnoText(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return core::Status::Error(core::errnoText(errno));
  if (S_ISDIR(st.st_mode)) return core::Status::Error(core::errnoText(EISDIR));
  uint64_t length = 0;
  if (S_ISREG(st.st_mode)) {
    length = static_cast<uint64_t>(st.st_size);
  } else {
    // A device: its length is where its end lies, if it has one.
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    length = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  fd_ = std::move(fd);
  length_ = length;
  return core::Status::Ok();
}

void FlashRowReader::close() {
  fd_.reset();
  length_ = 0;
}

size_t FlashRowReader::readRow(int64_t position, std::span<uint8_t> out) const {
  std::fill(out.begin(), out.end(), uint8_t{0});
  if (!fd_.valid() || out.empty()) return 0;
  // Bytes before the first one stay 0; the rest is read from offset 0 on.
  int64_t offset = position - 1;
  size_t skip = 0;
  if (offset < 0) {
    if (-offset >= static_cast<int64_t>(out.size())) return 0;
    skip = static_cast<size_t>(-offset);
    offset = 0;
  }
  size_t done = 0;
  while (skip + done < out.size()) {
    const ssize_t got = ::pread(fd_.get(), out.data() + skip + done, out.size() - skip - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string FlashRowReader::readRowText(int64_t position, int16_t rowWidth) const {
  std::string row(rowWidth > 0 ? static_cast<size_t>(rowWidth) : 0, '\0');
  readRow(position, {reinterpret_cast<uint8_t*>(row.data()), row.size()});
  return row;
}

// ---------------------------------------------------------------------------
// Position display and scroll bar

std::string kBytesText(int64_t position) {
  return std::to_string(divideRoundHalfEven(position, 1024));
}

std::string posOffsetText(int64_t position) {
  const int64_t offset = position - 1;
  if (offset < 0) return "-0x" + upperHex(static_cast<uint64_t>(-offset));
  return "0x" + upperHex(static_cast<uint64_t>(offset));
}

ScrollScale::ScrollScale(uint64_t fileLength) {
  // round(L / 1000) stays within 32767 up to this length.
  constexpr uint64_t kThousandsLimit = 32'767'499;
  if (fileLength > kThousandsLimit) {
    constexpr uint64_t kStep = 1000ull * kMaxValue;
    const uint64_t thousands = fileLength / kStep + (fileLength % kStep != 0 ? 1 : 0);
    unit_ = static_cast<int64_t>(std::min<uint64_t>(
        thousands * 1000, static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2)));
  }
  const uint64_t maxLength = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const int64_t length = static_cast<int64_t>(std::min(fileLength, maxLength));
  maximum_ = static_cast<int>(std::min<int64_t>(divideRoundHalfEven(length, unit_), kMaxValue));
}

int ScrollScale::valueFor(int64_t position) const {
  const int64_t value = divideRoundHalfEven(position, unit_);
  return static_cast<int>(std::clamp<int64_t>(value, 0, maximum_));
}

int64_t ScrollScale::positionFor(int value) const {
  const int64_t position = static_cast<int64_t>(value) * unit_;
  return position <= 0 ? 1 : position;
}

// ---------------------------------------------------------------------------
// Strip

RowStep StripCursor::next(bool forward) {
  RowStep step;
  const bool moving = forward ? y_ >= height_ : y_ <= 1;
  if (moving) {
    if (count_ >= height_) {
      count_ = 0;
      step.pause = true;
    }
    ++count_;
    step.move = forward ? RowStep::Move::Up : RowStep::Move::Down;
    y_ = static_cast<int16_t>(forward ? height_ : 1);
  } else {
    ++count_;
    y_ = static_cast<int16_t>(forward ? y_ + 1 : y_ - 1);
  }
  step.y = y_;
  return step;
}

StripResult renderStrip(const FlashRowReader& reader, int64_t offset, int16_t rowWidth,
                        int maxRows) {
  StripResult result;
  if (!reader.isOpen()) {
    result.error = "The fullflash is not open.";
    return result;
  }
  if (rowWidth < 1) {
    result.error = "The row width must be a whole number of bytes from 1 to 32767.";
    return result;
  }
  if (maxRows < 1 || maxRows > 32767) {
    result.error = "The number of rows must be a whole number from 1 to 32767.";
    return result;
  }
  if (offset < 0) offset = 0;
  const int64_t length = static_cast<int64_t>(
      std::min<uint64_t>(reader.length(), std::numeric_limits<int64_t>::max() / 2));
  // The visual search draws the row it read before it notices the end, so
  // the first row is always drawn and the last holds the file's last byte.
  int64_t rows = 1;
  if (offset < length) rows = (length - offset + rowWidth - 1) / rowWidth;
  rows = std::min<int64_t>(rows, maxRows);
  const int64_t width = 8ll * rowWidth;
  if (width * rows > kMaxStripPixels) {
    result.error = "The strip would be " + std::to_string(width) + " x " + std::to_string(rows) +
                   " pixels; at most " + std::to_string(kMaxStripPixels) +
                   " pixels are drawn. Ask for fewer rows.";
    return result;
  }
  core::Surface strip(static_cast<int>(width), static_cast<int>(rows), kStripBackground);
  for (int64_t k = 0; k < rows; ++k) {
    const std::string row = reader.readRowText(offset + k * rowWidth + 1, rowWidth);
    core::PutLine(row, static_cast<int16_t>(k), strip, kStripBackground);
  }
  result.image = strip.image();
  result.rows = static_cast<int>(rows);
  return result;
}

// ---------------------------------------------------------------------------
// Hex string search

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
          upperHex(v < 0 ? static_cast<uint64_t>(v & 0xFFFF) : static_cast<uint64_t>(v));
      if (group.size() < 2) group.insert(0, 1, '0');
      candidate.hex += group;
      if (v < 0 || v > 255) candidate.codesInRange = false;
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<Candidate> makeCandidates(const QString& text) {
  const QByteArray latin = text.toLatin1();
  return makeCandidates(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

std::string foundText(uint64_t offset) { return std::string(kFoundPrefix) + upperHex(offset); }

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
    const size_t blockSize = static_cast<size_t>(end - begin);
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
                                          const Progress& progress) {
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

std::vector<std::string> searchCandidatesInFile(const std::vector<Candidate>& candidates,
                                                const std::string& fullflash,
                                                bool visualSearchRunning, const Progress& progress,
                                                std::string* changed) {
  if (changed != nullptr) changed->clear();
  std::vector<std::string> notSearched(candidates.size(), std::string(kResultNotSearched));
  if (visualSearchRunning || !core::existFile(fullflash)) return notSearched;
  core::MappedFile file;
  if (!file.open(fullflash).ok()) return notSearched;
  std::vector<std::string> results = searchCandidates(candidates, file.bytes(), progress);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    if (changed != nullptr) *changed = unchanged.message();
    return notSearched;
  }
  return results;
}

// ---------------------------------------------------------------------------
// Bitmap to hex

int16_t pictureRowWidth(int pixelWidth) {
  if (pixelWidth <= 0) return 0;
  return static_cast<int16_t>(std::min<int64_t>(divideRoundHalfEven(pixelWidth, 8), 32767));
}

namespace {

template <typename ScanLine>
std::string convertPixels(int width, int height, ScanLine scanLine, const RowDone& afterRow) {
  const uint32_t setArgb = core::toArgb(kBitSetColour);
  const uint32_t clearArgb = core::toArgb(kBitClearColour);
  std::string hex;
  hex.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 4 + 2);
  unsigned bits = 0, pending = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* line = scanLine(y);
    for (int x = 0; x < width; ++x) {
      const bool set = (line[x] & 0x00FFFFFFu) == 0;
      line[x] = set ? setArgb : clearArgb;
      bits = (bits << 1) | (set ? 1u : 0u);
      if (++pending == 8) {
        hex.push_back(kHexDigits[bits >> 4]);
        hex.push_back(kHexDigits[bits & 0xF]);
        bits = 0;
        pending = 0;
      }
    }
    if (afterRow && !afterRow(y)) return {};
  }
  return hex;
}

}  // namespace

std::string bitmapToHex(core::Surface& picture, const RowDone& afterRow) {
  return convertPixels(
      picture.width(), picture.height(), [&](int y) { return picture.scanLine(y); }, afterRow);
}

std::string bitmapToHex(QImage& picture, const RowDone& afterRow) {
  if (picture.format() != QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB32);
  return convertPixels(
      picture.width(), picture.height(),
      [&](int y) { return reinterpret_cast<uint32_t*>(picture.scanLine(y)); }, afterRow);
}

QString trimToPictureRows(const QString& text, int pixelWidth) {
  const int16_t rowWidth = pictureRowWidth(pixelWidth);
  if (rowWidth == 0) return text;
  return text.left(trimmedLength(text.size(), rowWidth));
}

QString lengthText(qsizetype textLength, const QLocale& locale) {
  QLocale plain = locale;
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  const QString number = textLength % 2 == 0
                             ? plain.toString(static_cast<qlonglong>(textLength / 2))
                             : plain.toString(static_cast<double>(textLength) / 2.0, 'f', 1);
  return number + QStringLiteral(" Bytes");
}

// ---------------------------------------------------------------------------
// Manual input

Parsed<int16_t> parseManualRowWidth(const QString& text) {
  const double value = leadingNumber(text);
  if (!isWhole(value) || value < 1 || value > 32767) {
    return {0, "The row width must be a whole number of bytes from 1 to 32767."};
  }
  return {static_cast<int16_t>(value), {}};
}

Parsed<int32_t> parseSplitParts(const QString& text) {
  const double value = leadingNumber(text);
  if (!isWhole(value) || value < 1 || value > 2147483647.0) {
    return {0, "The number of parts must be a whole number from 1 to 2147483647."};
  }
  return {static_cast<int32_t>(value), {}};
}

ManualEdit verifyInput(const QString& text, const QString& rowWidthText) {
  const Parsed<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) return {text, 0, width.error};
  return {text.left(trimmedLength(text.size(), width.value)), 0, {}};
}

ManualEdit splitInput(const QString& text, const QString& rowWidthText, const QString& partsText) {
  const Parsed<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) return {text, 0, width.error};
  const Parsed<int32_t> parts = parseSplitParts(partsText);
  if (!parts.ok()) return {text, 0, parts.error};

  const qsizetype rowChars = 2 * static_cast<qsizetype>(width.value);
  qsizetype length = trimmedLength(text.size(), width.value);
  const qsizetype rows = length / rowChars;
  const qsizetype removed = rows % parts.value;
  length -= removed * rowChars;
  const qsizetype partLen = length / parts.value;
  const qsizetype resultLength = length + 2 * static_cast<qsizetype>(parts.value);
  if (resultLength > kMaxSplitChars) {
    return {text, 0,
            "The split text would be " + std::to_string(resultLength) +
                " characters long; at most " + std::to_string(kMaxSplitChars) +
                " are made. Choose fewer parts."};
  }
  QString result;
  result.reserve(resultLength);
  for (int32_t k = 0; k < parts.value; ++k) {
    result += QStringView(text).mid(partLen * k, partLen);
    result += QStringLiteral("\r\n");
  }
  return {result, static_cast<int>(removed), {}};
}

ManualView viewInput(const QString& text, const QString& rowWidthText) {
  ManualView view;
  const Parsed<int16_t> width = parseManualRowWidth(rowWidthText);
  if (!width.ok()) {
    view.error = width.error;
    return view;
  }
  constexpr size_t kMaxRows = 32767 - 5 + 1;  // pixel rows 5 .. 32767
  const size_t rowWidth = static_cast<size_t>(width.value);
  std::string row;
  row.reserve(rowWidth);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n && view.rows.size() < kMaxRows; i += 2) {
    const char high = text[i].toLatin1();
    const uint8_t byte =
        i + 1 < n ? core::hexPairToByte(high, text[i + 1].toLatin1()) : core::hexDigitValue(high);
    row.push_back(static_cast<char>(byte));
    if (row.size() == rowWidth) {
      view.rows.push_back(std::move(row));
      row.clear();
      row.reserve(rowWidth);
    }
  }
  return view;
}

// ---------------------------------------------------------------------------
// Detect file editor

Parsed<int16_t> parseElementWidth(const QString& text) {
  const double value = roundHalfEven(leadingNumber(text));
  if (!(value >= -32768 && value <= 32767)) {
    return {0, "The row width must be a whole number from -32768 to 32767; no element was added."};
  }
  return {static_cast<int16_t>(value), {}};
}

std::string newGroupKey(const core::NodeTree& tree) {
  for (int64_t n = static_cast<int64_t>(tree.count()) + 1;; ++n) {
    std::string key = "c " + std::to_string(n);
    if (tree.findKey(key) == 0) return key;
  }
}

EditResult addGroup(core::NodeTree& tree, const std::string& label) {
  EditResult result;
  result.position = tree.addRoot(newGroupKey(tree), label, core::kPictureGroup);
  if (result.position == 0) result.error = "The new group could not be added to the tree.";
  return result;
}

EditResult addElement(core::ElementTable& table, core::NodeTree& tree, int selectedPosition,
                      const std::string& label, const std::string& hex, const QString& widthText) {
  EditResult result;
  if (selectedPosition < 1 || selectedPosition > tree.count()) return result;
  const core::TreeNode& group = tree.node(selectedPosition);
  if (group.picture != core::kPictureGroup) return result;
  if (table.intRowCount >= core::kMaxRows) {
    result.error = "The detect file already holds " + std::to_string(core::kMaxRows) +
                   " rows, as many as it can; no element was added.";
    return result;
  }
  const Parsed<int16_t> width = parseElementWidth(widthText);
  if (!width.ok()) {
    result.error = width.error;
    return result;
  }
  const int row = table.intRowCount + 1;
  const std::string key = "CH " + std::to_string(row);
  const std::string parentKey = group.key;
  result.position = tree.addChild(parentKey, key, label, core::kPictureNotSearched);
  if (result.position == 0) {
    result.error = "The new element could not be added: the key " + key + " is already in use.";
    return result;
  }
  table.intRowCount = static_cast<int16_t>(row);
  core::DetectEntry& entry = table.row(row);
  entry.strErkennung = hex;
  entry.intZeilenumbruch = width.value;
  entry.strGefunden = std::string(core::kNotSearchedYet);
  entry.boolElement = true;
  return result;
}

}  // namespace quendal
