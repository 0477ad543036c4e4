#include "searchlogic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "detectfile.h"
#include "elementtable.h"
#include "mathconv.h"
#include "surface.h"
#include "testing/cutshort.h"

namespace quendal {
namespace {

// The example pattern of the manual input page: 400 digits and a line end.
const QString kSample = QStringLiteral(
    "7FC0FC07E07FFF4061FE0FF0C07F4037FFBF79807F7E1FCFBCFF0FFF200F9FF9FE00BF200F7FF3FE00BF3FCE7FFF"
    "FE7FBF380FFFFFFE03BF080FFFFFFE023F0FCFFFFFFE7E3F0FE7FFFFFCFE3F0033FFFFF9803F3C1FFFFFFF07BF07"
    "1FFFFFFF1E3F01C0FFFFE0703F00603FFF80C03F1C300FFE01033F070003F8001C3F018000E000603F000000000"
    "0003FFE0203F00807FFFF838E1C101FFFFFC09806607FFFFFE0100200FFFFFFF8300301FFFFF00020010003FFFC"
    "002001000FFFFE002001001FFFFF1F2161\r\n");

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
      static_cast<qint64>(bytes.size()));
}

std::span<const uint8_t> span(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

// ---------------------------------------------------------------------------
// Numbers

TEST(Numbers, RoundHalfEvenAndDivision) {
  struct Case {
    double in, out;
  } cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2}, {-3.5, -4},
               {7.49, 7}, {7.51, 8}, {0.5, 0},   {-0.4, 0}};
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;

  struct Div {
    int64_t n, d, q;
  } divs[] = {{512, 1024, 0},  {1536, 1024, 2},     {2560, 1024, 2},
              {1537, 1024, 2}, {1535, 1024, 1},     {-1536, 1024, -2},
              {7, 1000, 0},    {250000, 1000, 250}, {INT64_MAX, 2, INT64_MAX / 2 + 1}};
  for (const Div& d : divs) EXPECT_EQ(divideRoundHalfEven(d.n, d.d), d.q) << d.n << "/" << d.d;
}

TEST(Numbers, LeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"7.5", 7.5},   {"12abc", 12},        {"", 0},
      {"abc", 0},     {" 1 2\t3\n4", 1234}, {"-5", -5},
      {"+5", 5},      {"- 5", -5},          {"5-3", 5},
      {"1.2.3", 1.2}, {".5", 0.5},          {"1e3", 1000},
      {"1e", 1},      {"2d2x", 200},        {"\r5", 0},
      {"5\r6", 5},    {"0x10", 0},          {"1e999", INFINITY},
      {"3,5", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
  }
}

// ---------------------------------------------------------------------------
// Visual search inputs

TEST(VisualInputs, RowWidth) {
  struct Case {
    const char* text;
    int value;  // -1: refused
  } cases[] = {{"7", 7},      {" 7 ", 7},    {"1", 1},    {"32767", 32767}, {"7.0", 7},
               {"7.5", -1},   {"0", -1},     {"-3", -1},  {"", -1},         {"abc", -1},
               {"12abc", -1}, {"32768", -1}, {"1e10", -1}};
  for (const Case& c : cases) {
    const Parsed<int16_t> p = parseRowWidth(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
      EXPECT_FALSE(p.error.empty());
    } else {
      EXPECT_TRUE(p.ok()) << c.text << ": " << p.error;
      EXPECT_EQ(p.value, c.value) << c.text;
    }
  }
}

TEST(VisualInputs, Offset) {
  struct Case {
    const char* text;
    int64_t value;  // -1: refused
  } cases[] = {{"0", 0},
               {"", 0},
               {"0x10", 16},
               {"10", 16},
               {"ff", 255},
               {"0x0x10", 16},
               {"1G", 16},
               {"7FFFFFFE", 0x7FFFFFFE},
               {"0x7FFFFFFE", 0x7FFFFFFE},
               {"7FFFFFFF", -1},
               {"80000000", -1},
               {"123456789", -1}};
  for (const Case& c : cases) {
    const Parsed<int32_t> p = parseOffset(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
    } else {
      EXPECT_TRUE(p.ok()) << c.text << ": " << p.error;
      EXPECT_EQ(p.value, c.value) << c.text;
    }
  }
  // Each character takes one position, whatever its encoding.
  EXPECT_EQ(parseOffset(QStringLiteral("1\u00e4")).value, 16);
}

TEST(VisualInputs, PauseTime) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"1", 1},   {"10", 10}, {"0", 0},         {"", 0},    {"abc", 0},    {"2.5", 2},
               {"3.5", 4}, {"5s", 5},  {"32767", 32767}, {"-1", -1}, {"32768", -1}, {"1e9", -1}};
  for (const Case& c : cases) {
    const Parsed<int16_t> p = parsePauseTenths(QString::fromUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(p.ok()) << c.text;
    } else {
      EXPECT_TRUE(p.ok()) << c.text;
      EXPECT_EQ(p.value, c.value) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------
// Position texts, scroll bar

TEST(PositionTexts, KBytesAndOffset) {
  // The first row of 7 bytes read: P = 8.
  EXPECT_EQ(kBytesText(8), "0");
  EXPECT_EQ(posOffsetText(8), "0x7");
  EXPECT_EQ(posOffsetText(1), "0x0");
  EXPECT_EQ(kBytesText(512), "0");   // half: to the even 0
  EXPECT_EQ(kBytesText(1536), "2");  // half: to the even 2
  EXPECT_EQ(kBytesText(2560), "2");
  EXPECT_EQ(kBytesText(6291457), "6144");
  EXPECT_EQ(posOffsetText(250000), "0x3D08F");
  EXPECT_EQ(posOffsetText(6291457), "0x600000");
}

TEST(ScrollScale, ThousandsUpToTheSixteenBitLimitLargerUnitsBeyond) {
  const ScrollScale six(6291456);
  EXPECT_EQ(six.unit(), 1000);
  EXPECT_EQ(six.maximum(), 6291);
  EXPECT_EQ(six.valueFor(1), 0);
  EXPECT_EQ(six.valueFor(1500), 2);  // half to even
  EXPECT_EQ(six.valueFor(2500), 2);
  EXPECT_EQ(six.valueFor(250000), 250);
  EXPECT_EQ(six.valueFor(9000000), 6291);  // clamped: past the end
  EXPECT_EQ(six.positionFor(0), 1);
  EXPECT_EQ(six.positionFor(250), 250000);

  EXPECT_EQ(ScrollScale(32767499).unit(), 1000);
  EXPECT_EQ(ScrollScale(32767499).maximum(), 32767);
  for (uint64_t length : {32767500ull, 64ull << 20, 1ull << 33, 1ull << 62}) {
    const ScrollScale big(length);
    EXPECT_GT(big.unit(), 1000) << length;
    EXPECT_EQ(big.unit() % 1000, 0) << length;
    EXPECT_LE(big.maximum(), 32767) << length;
    EXPECT_GE(big.maximum(), 16383) << length;  // the range stays well used
    // A jump lands where the bar shows it.
    const int64_t middle = big.positionFor(big.maximum() / 2);
    EXPECT_EQ(big.valueFor(middle), big.maximum() / 2) << length;
  }
  EXPECT_EQ(ScrollScale(0).maximum(), 0);
}

// ---------------------------------------------------------------------------
// The strip's drawing rows

TEST(StripCursor, FillsDownwardsThenMovesUpAndPausesEveryHRows) {
  StripCursor cursor(4);
  std::vector<int> ys;
  for (int i = 0; i < 4; ++i) {
    RowStep s = cursor.next(true);
    EXPECT_EQ(s.move, RowStep::Move::None);
    EXPECT_FALSE(s.pause);
    ys.push_back(s.y);
  }
  EXPECT_EQ(ys, (std::vector<int>{1, 2, 3, 4}));
  // Full: every row moves the picture up and is drawn at H; a pause comes
  // after the first H rows and then after every further H rows.
  std::vector<bool> pauses;
  for (int i = 0; i < 9; ++i) {
    RowStep s = cursor.next(true);
    EXPECT_EQ(s.move, RowStep::Move::Up);
    EXPECT_EQ(s.y, 4);
    pauses.push_back(s.pause);
  }
  EXPECT_EQ(pauses,
            (std::vector<bool>{true, false, false, false, true, false, false, false, true}));
}

TEST(StripCursor, ReverseWhileFillingGoesUpThenMovesDown) {
  StripCursor cursor(572);
  for (int i = 0; i < 3; ++i) cursor.next(true);
  EXPECT_EQ(cursor.y(), 3);
  EXPECT_EQ(cursor.next(false).y, 2);
  EXPECT_EQ(cursor.next(false).y, 1);
  RowStep s = cursor.next(false);
  EXPECT_EQ(s.move, RowStep::Move::Down);
  EXPECT_EQ(s.y, 1);
  EXPECT_FALSE(s.pause);
  EXPECT_EQ(cursor.rowsSincePause(), 6);
  // Forward again from the top row fills downwards.
  EXPECT_EQ(cursor.next(true).y, 2);
}

// ---------------------------------------------------------------------------
// Strip rendering

constexpr uint32_t kBlackArgb = 0xFF000000u;
const uint32_t kPaleArgb = core::toArgb(kStripBackground);

TEST(RenderStrip, RowsOfNBytesEndingWithTheRowThatHoldsTheLastByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {0x80, 0x01, 0xFF, 0x00, 0xAA});  // 5 bytes, rows of 2
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(path.toStdString()).ok());

  StripResult strip = renderStrip(reader, 0, 2, 572);
  ASSERT_TRUE(strip.error.empty()) << strip.error;
  ASSERT_EQ(strip.rows, 3);
  ASSERT_EQ(strip.image.width(), 16);
  ASSERT_EQ(strip.image.height(), 3);
  auto px = [&](int x, int y) { return strip.image.pixel(x, y); };
  EXPECT_EQ(px(0, 0), kBlackArgb);  // 0x80: the leftmost pixel
  EXPECT_EQ(px(1, 0), kPaleArgb);
  EXPECT_EQ(px(15, 0), kBlackArgb);  // 0x01: the rightmost pixel of byte 2
  EXPECT_EQ(px(14, 0), kPaleArgb);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 1), kBlackArgb);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(px(x, 1), kPaleArgb);
  EXPECT_EQ(px(0, 2), kBlackArgb);  // 0xAA, then past the end: background
  EXPECT_EQ(px(1, 2), kPaleArgb);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(px(x, 2), kPaleArgb);

  // A start offset; a row limit; an offset at the end still draws one row.
  EXPECT_EQ(renderStrip(reader, 1, 2, 572).rows, 2);
  EXPECT_EQ(renderStrip(reader, 0, 1, 2).rows, 2);
  StripResult past = renderStrip(reader, 5, 3, 572);
  EXPECT_EQ(past.rows, 1);
  EXPECT_EQ(past.image.pixel(0, 0), kPaleArgb);
  // The distance to the end a multiple of N: no row past the end.
  EXPECT_EQ(renderStrip(reader, 0, 5, 572).rows, 1);
}

TEST(RenderStrip, RefusesWhatItCannotDraw) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  {
    // Long enough for 572 rows of 32767 bytes, without writing them.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(20'000'000));
  }
  core::FlashRowReader reader;
  EXPECT_FALSE(renderStrip(reader, 0, 7).error.empty());  // not open
  ASSERT_TRUE(reader.open(path.toStdString()).ok());
  EXPECT_FALSE(renderStrip(reader, 0, 0).error.empty());
  EXPECT_FALSE(renderStrip(reader, 0, 7, 0).error.empty());
  EXPECT_FALSE(renderStrip(reader, 0, 7, 40000).error.empty());
  // 32767 bytes a row is 262136 pixels: 572 rows of it are too many.
  StripResult huge = renderStrip(reader, 0, 32767, 572);
  EXPECT_TRUE(huge.image.isNull());
  EXPECT_NE(huge.error.find("pixels"), std::string::npos);
  EXPECT_EQ(renderStrip(reader, 0, 32767, 3).rows, 3);
}

// ---------------------------------------------------------------------------
// Candidates

TEST(Candidates, ShiftsAndGroups) {
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  ASSERT_EQ(ab.size(), 231u);
  struct Case {
    size_t entry;  // 1-based, as in the list
    const char* hex;
    bool inRange;
  } cases[] = {{1, "0001", true},
               {98, "6162", true},
               {231, "E6E7", true},
               {2, "0102", true},
               {97, "6061", true}};
  for (const Case& c : cases) {
    const Candidate& cand = ab[c.entry - 1];
    EXPECT_EQ(cand.hex, c.hex) << c.entry;
    EXPECT_EQ(cand.shift, static_cast<int>(c.entry) - 98);
    EXPECT_EQ(cand.codesInRange, c.inRange) << c.entry;
  }
  const std::vector<Candidate> a = makeCandidates(QStringLiteral("A"));
  EXPECT_EQ(a[0].hex, "FFE0");  // 65 - 97 = -32
  EXPECT_FALSE(a[0].codesInRange);
  EXPECT_EQ(a[32].hex, "00");  // shift -65
  EXPECT_TRUE(a[32].codesInRange);
  // Above 255: three digits. 0xFF (Latin-1 y with diaeresis) + 1.
  const std::vector<Candidate> y = makeCandidates(QStringLiteral("\u00ff"));
  EXPECT_EQ(y[98].hex, "100");
  EXPECT_FALSE(y[98].codesInRange);
  EXPECT_EQ(y[97].hex, "FF");
  // Mixed groups in one candidate; an empty text gives 231 empty entries.
  const std::vector<Candidate> mixed = makeCandidates(std::string_view("\x05\xfa", 2));
  EXPECT_EQ(mixed[0].hex, "FFA499");
  EXPECT_EQ(mixed[230].hex, "8A17F");
  const std::vector<Candidate> empty = makeCandidates(QString());
  ASSERT_EQ(empty.size(), 231u);
  for (const Candidate& c : empty) EXPECT_EQ(c.hex, "");
}

// ---------------------------------------------------------------------------
// One candidate, as the form searched it

TEST(FastSearchString, BlocksCarryAndResults) {
  std::vector<uint8_t> image(10000, 0x00);
  const uint8_t pattern[] = {0x12, 0x34, 0x56};
  auto plant = [&](size_t at) {
    std::copy(std::begin(pattern), std::end(pattern), image.begin() + at);
  };

  struct Case {
    size_t at;
  } cases[] = {{0}, {1998}, {1999}, {2000}, {3999}, {9997}};
  for (const Case& c : cases) {
    std::fill(image.begin(), image.end(), 0);
    plant(c.at);
    std::string hex = "123456";
    EXPECT_EQ(FastSearchString(hex, span(image)), foundText(c.at)) << c.at;
    EXPECT_EQ(hex, "\x12\x34\x56");  // the caller's variable holds the pattern
  }
  std::fill(image.begin(), image.end(), 0);
  std::string hex = "123456";
  EXPECT_EQ(FastSearchString(hex, span(image)), "nein");
  plant(5000);
  plant(7000);
  hex = "1234567";  // odd: the last digit goes
  EXPECT_EQ(FastSearchString(hex, span(image)), "ja, Offset 0x1388");
  for (const char* empty : {"", "1"}) {
    std::string e = empty;
    EXPECT_EQ(FastSearchString(e, span(image)), "nein") << empty;
  }
  hex = "zz";  // non-hex digits: the byte 00
  EXPECT_EQ(FastSearchString(hex, span(image)), "ja, Offset 0x0");
}

TEST(FastSearchString, LongPatternsOnlyWithinTwoConsecutiveBlocks) {
  std::vector<uint8_t> image = randomBytes(12000, 7);
  // 2500 bytes from offset 1000 lie in blocks 1 and 2: found.
  std::string inTwo =
      core::bytesToHex(std::string_view(reinterpret_cast<const char*>(image.data()) + 1000, 2500));
  EXPECT_EQ(FastSearchString(inTwo, span(image)), foundText(1000));
  // 3000 bytes from 1500 span blocks 1 to 3: the blocks never show them together.
  std::string inThree =
      core::bytesToHex(std::string_view(reinterpret_cast<const char*>(image.data()) + 1500, 3000));
  EXPECT_EQ(FastSearchString(inThree, span(image)), "nein");
}

// ---------------------------------------------------------------------------
// All candidates at once

TEST(SearchCandidates, MatchesTheOneByOneSearchOnRandomData) {
  std::mt19937 random(20240611);
  const std::string texts[] = {"ab", "Hallo", "x", "Siemens", "zz9", std::string("\x00\x01", 2)};
  for (const std::string& text : texts) {
    std::vector<uint8_t> image = randomBytes(40000, random());
    const std::vector<Candidate> candidates = makeCandidates(text);
    // Plant several shifted copies, some across 2000-byte borders, one at 0
    // and one at the very end.
    std::vector<size_t> places = {0, 1999, 4000 - text.size() / 2, 21999,
                                  image.size() - text.size()};
    for (size_t n = 0; n < places.size(); ++n) {
      const Candidate& c = candidates[random() % candidates.size()];
      if (!c.codesInRange) continue;
      const std::string bytes = core::hexToBytes(c.hex);
      std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(places[n]));
    }
    int progressCalls = 0;
    const std::vector<std::string> fast =
        searchCandidates(candidates, span(image), [&](uint64_t done, uint64_t total) {
          EXPECT_LE(done, total);
          ++progressCalls;
          return true;
        });
    ASSERT_EQ(fast.size(), candidates.size());
    int found = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      EXPECT_EQ(fast[i], searchCandidate(candidates[i], span(image)))
          << "text " << text.size() << " shift " << candidates[i].shift;
      if (fast[i] != "nein") ++found;
    }
    EXPECT_GT(found, 0) << text;
    EXPECT_GT(progressCalls, 0);
  }
}

TEST(SearchCandidates, OutOfRangeCodesAndEmptyPatternsAreNotFound) {
  // The bytes FF E0 are what "A" at -97 spells, yet that candidate cannot
  // stand for any text: "nein". An empty text: 231 times "nein".
  std::vector<uint8_t> image = {0xFF, 0xE0, 0x41, 0x00};
  const std::vector<Candidate> a = makeCandidates(QStringLiteral("A"));
  const std::vector<std::string> r = searchCandidates(a, span(image));
  EXPECT_EQ(r[0], "nein");
  EXPECT_EQ(searchCandidate(a[0], span(image)), "nein");
  EXPECT_EQ(r[97], "ja, Offset 0x2");  // shift 0
  EXPECT_EQ(r[32], "ja, Offset 0x3");  // shift -65
  for (const std::string& result : searchCandidates(makeCandidates(QString()), span(image))) {
    EXPECT_EQ(result, "nein");
  }
  EXPECT_EQ(searchCandidates({}, span(image)).size(), 0u);
  // A pattern longer than the image is not found.
  std::vector<uint8_t> tiny = {0x61};
  EXPECT_EQ(searchCandidates(makeCandidates(QStringLiteral("ab")), span(tiny))[97], "nein");
}

TEST(SearchCandidates, AListOfUnrelatedPatternsIsSearchedOneByOne) {
  std::vector<uint8_t> image = randomBytes(9000, 3);
  std::vector<Candidate> list = {
      {0, core::bytesToHex(std::string_view(reinterpret_cast<char*>(image.data()) + 4321, 5)),
       true},
      {1, "0102", true},
      {2, core::bytesToHex(std::string_view(reinterpret_cast<char*>(image.data()) + 1990, 20)),
       true},
  };
  const std::vector<std::string> r = searchCandidates(list, span(image));
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(r[i], searchCandidate(list[i], span(image)));
  EXPECT_EQ(r[2], foundText(1990));
}

TEST(SearchCandidates, InFileNotSearchedWhenUnreadableOrBusy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  writeFile(path, {'x', 'a', 'b'});
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  EXPECT_EQ(searchCandidatesInFile(ab, path.toStdString(), false)[97], "ja, Offset 0x1");
  for (const std::string& r : searchCandidatesInFile(ab, path.toStdString(), true)) {
    EXPECT_EQ(r, "noch nicht gesucht");
  }
  const std::vector<std::string> missing =
      searchCandidatesInFile(ab, dir.filePath("none").toStdString(), false);
  ASSERT_EQ(missing.size(), 231u);
  EXPECT_EQ(missing[97], "noch nicht gesucht");
  // An empty file is read, and nothing is in it.
  const QString empty = dir.filePath("empty.bin");
  writeFile(empty, {});
  EXPECT_EQ(searchCandidatesInFile(ab, empty.toStdString(), false)[97], "nein");
}

TEST(SearchCandidates, InFileCutShortWhileSearchedIsNotSearchedAndSaysWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ff.bin");
  // 4 MiB of one byte value, the text near the end: past the cut.
  std::vector<uint8_t> bytes(4u << 20, 0x11);
  bytes[(3u << 20) + 5] = 'a';
  bytes[(3u << 20) + 6] = 'b';
  writeFile(path, bytes);
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  const std::string file = path.toStdString();
  bool cut = false;
  std::string changed = "not told";
  const std::vector<std::string> results = searchCandidatesInFile(
      ab, file, false,
      [&](uint64_t done, uint64_t) {
        if (cut || done == 0) return true;
        cut = true;
        // Another program cuts the file while the search waits here.
        std::thread([&] { EXPECT_TRUE(QFile::resize(path, 3 << 19)); }).join();
        return true;
      },
      &changed);
  ASSERT_TRUE(cut);
  EXPECT_EQ(changed, "the file " + file + " has changed (cut short) while it was read");
  ASSERT_EQ(results.size(), 231u);
  for (const std::string& r : results) EXPECT_EQ(r, "noch nicht gesucht");

  // Searched whole, nothing is said.
  std::vector<uint8_t> whole(bytes.begin(), bytes.begin() + (3 << 19));
  whole[100] = 'a';
  whole[101] = 'b';
  writeFile(path, whole);
  EXPECT_EQ(searchCandidatesInFile(ab, file, false, {}, &changed)[97], "ja, Offset 0x64");
  EXPECT_EQ(changed, "");
}

// ---------------------------------------------------------------------------
// Bitmap to hex

QImage picture(int width, int height, const std::vector<int>& blackPixels) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int i : blackPixels) image.setPixel(i % width, i / width, 0xFF000000u);
  return image;
}

TEST(BitmapToHex, EightByTwoGivesFF00AndIsRecoloured) {
  std::vector<int> topRow = {0, 1, 2, 3, 4, 5, 6, 7};
  QImage image = picture(8, 2, topRow);
  std::vector<int> rowsDone;
  const std::string hex = bitmapToHex(image, [&](int y) {
    rowsDone.push_back(y);
    return true;
  });
  EXPECT_EQ(hex, "FF00");
  EXPECT_EQ(rowsDone, (std::vector<int>{0, 1}));
  const QString trimmed = trimToPictureRows(QString::fromStdString(hex), 8);
  EXPECT_EQ(trimmed, "FF00");
  EXPECT_EQ(lengthText(trimmed.size(), QLocale::c()), "2 Bytes");
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(image.pixel(x, 0), core::toArgb(kBitSetColour));
    EXPECT_EQ(image.pixel(x, 1), core::toArgb(kBitClearColour));
  }
}

TEST(BitmapToHex, WidthsAndTheTrim) {
  struct Case {
    int width, height;
    std::vector<int> black;
    const char* untrimmed;
    const char* trimmed;
  } cases[] = {
      // 16 wide: rows of 2 bytes; the odd bits of a row carry into the next.
      {16, 2, {0, 15, 16}, "80018000", "80018000"},
      // 12 wide: byte 2 holds the last 4 pixels of row 0 and the first 4 of
      // row 1; N = 2, so the 3 bytes are cut to 2.
      {12, 2, {0, 11, 12}, "801800", "8018"},
      // 20 wide, 1 row: 2 bytes and 4 bits dropped; N = round(2.5) = 2.
      {20, 1, {19}, "0000", "0000"},
      // 1 to 4 wide: N = 0, no trim.
      {1, 24, {0, 7, 8}, "818000", "818000"},
      {2, 12, {0, 1}, "C00000", "C00000"},
      {3, 3, {0, 4, 8}, "88", "88"},
      {4, 6, {0, 5, 10, 15}, "842100", "842100"},
      // 5 wide: N = round(0.625) = 1, the three bytes stay.
      {5, 5, {0}, "800000", "800000"},
  };
  for (const Case& c : cases) {
    QImage image = picture(c.width, c.height, c.black);
    const std::string hex = bitmapToHex(image);
    EXPECT_EQ(hex, c.untrimmed) << c.width << "x" << c.height;
    EXPECT_EQ(trimToPictureRows(QString::fromStdString(hex), c.width), c.trimmed)
        << c.width << "x" << c.height;
  }
  EXPECT_EQ(pictureRowWidth(12), 2);
  EXPECT_EQ(pictureRowWidth(20), 2);
  EXPECT_EQ(pictureRowWidth(101), 13);
  EXPECT_EQ(pictureRowWidth(4), 0);
}

TEST(BitmapToHex, OnlyExactBlackSetsABitWhateverTheFormat) {
  QImage image(8, 1, QImage::Format_RGB888);
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(0, 0, 0));
  image.setPixel(1, 0, qRgb(1, 0, 0));
  image.setPixel(2, 0, qRgb(64, 64, 64));  // dark grey
  image.setPixel(3, 0, qRgb(0, 0, 0));
  EXPECT_EQ(bitmapToHex(image), "90");
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(2, 0), core::toArgb(kBitClearColour));

  core::Surface surface(8, 1, core::kWhite);
  surface.setPixelV(7, 0, core::kBlack);
  EXPECT_EQ(bitmapToHex(surface), "01");
  EXPECT_EQ(surface.pixel(7, 0), static_cast<int64_t>(kBitSetColour));
}

TEST(BitmapToHex, LengthTextFollowsTheLocale) {
  EXPECT_EQ(lengthText(0, QLocale::c()), "0 Bytes");
  EXPECT_EQ(lengthText(15, QLocale::c()), "7.5 Bytes");
  EXPECT_EQ(lengthText(15, QLocale(QLocale::German)), "7,5 Bytes");
  EXPECT_EQ(lengthText(2468024, QLocale(QLocale::German)), "1234012 Bytes");
  EXPECT_EQ(lengthText(2468025, QLocale(QLocale::English)), "1234012.5 Bytes");
}

// ---------------------------------------------------------------------------
// Manual input

TEST(ManualInput, VerifyTheSample) {
  ASSERT_EQ(kSample.size(), 402);
  const ManualEdit edit = verifyInput(kSample, QStringLiteral("7"));
  ASSERT_TRUE(edit.error.empty());
  EXPECT_EQ(edit.text.size(), 392);
  EXPECT_EQ(edit.text, kSample.left(392));
  // A width with trailing letters still reads as its number.
  EXPECT_EQ(verifyInput(kSample, QStringLiteral("7 Bytes")).text.size(), 392);
  EXPECT_EQ(verifyInput(QString(), QStringLiteral("7")).text, QString());
}

TEST(ManualInput, SplitTheSampleIntoThree) {
  const ManualEdit edit = splitInput(kSample, QStringLiteral("7"), QStringLiteral("3"));
  ASSERT_TRUE(edit.error.empty()) << edit.error;
  EXPECT_EQ(edit.rowsRemoved, 1);
  const QStringList lines = edit.text.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4);  // three lines and what follows the last line end
  EXPECT_EQ(lines[3], QString());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k].size(), 126);
    EXPECT_EQ(lines[k], kSample.mid(126 * k, 126));
  }
  // Splitting again: each line end is one byte, 3 * 64 = 192 bytes; with 8
  // bytes a row: 24 rows, into 3 parts of 8 rows with nothing removed.
  const ManualEdit again = splitInput(edit.text, QStringLiteral("8"), QStringLiteral("3"));
  EXPECT_EQ(again.rowsRemoved, 0);
  EXPECT_EQ(again.text.size(), 3 * (128 + 2));
}

TEST(ManualInput, SplitEdgeCases) {
  const ManualEdit empty = splitInput(QString(), QStringLiteral("7"), QStringLiteral("3"));
  EXPECT_EQ(empty.text, "\r\n\r\n\r\n");
  EXPECT_EQ(empty.rowsRemoved, 0);
  // More parts than rows: every row goes, one message each.
  const ManualEdit few =
      splitInput(QStringLiteral("AABBCC"), QStringLiteral("1"), QStringLiteral("5"));
  EXPECT_EQ(few.rowsRemoved, 3);
  EXPECT_EQ(few.text, "\r\n\r\n\r\n\r\n\r\n");
  // A result too long to build is refused before anything is made.
  const ManualEdit huge = splitInput(kSample, QStringLiteral("7"), QStringLiteral("2000000000"));
  EXPECT_FALSE(huge.error.empty());
  EXPECT_EQ(huge.text, kSample);
}

TEST(ManualInput, RowWidthAndPartsMustBeWholeNumbersOfAtLeastOne) {
  for (const char* width : {"0", "", "abc", "7.5", "-7", "40000"}) {
    const QString w = QString::fromUtf8(width);
    const ManualEdit v = verifyInput(kSample, w);
    EXPECT_FALSE(v.error.empty()) << width;
    EXPECT_EQ(v.text, kSample);
    EXPECT_FALSE(splitInput(kSample, w, QStringLiteral("1")).error.empty()) << width;
    const ManualView view = viewInput(kSample, w);
    EXPECT_FALSE(view.error.empty()) << width;
    EXPECT_TRUE(view.rows.empty());
  }
  for (const char* parts : {"0", "", "1.5", "-2", "3000000000"}) {
    const ManualEdit s = splitInput(kSample, QStringLiteral("7"), QString::fromUtf8(parts));
    EXPECT_FALSE(s.error.empty()) << parts;
    EXPECT_EQ(s.text, kSample);
  }
}

TEST(ManualInput, ViewTheSample) {
  const ManualView view = viewInput(kSample, QStringLiteral("8"));
  ASSERT_TRUE(view.error.empty());
  EXPECT_EQ(view.firstPixelRow, 5);
  ASSERT_EQ(view.rows.size(), 25u);  // pixel rows 5 to 29; the 26th stays incomplete
  EXPECT_EQ(view.rows[0], "\x7F\xC0\xFC\x07\xE0\x7F\xFF\x40");
  EXPECT_EQ(view.rows[24], core::hexToBytes(kSample.mid(384, 16).toStdString()));
  // A line end inside the text is one zero byte; an odd last digit is a
  // byte of its own value.
  const ManualView split = viewInput(QStringLiteral("FF\r\n0"), QStringLiteral("1"));
  EXPECT_EQ(split.rows,
            (std::vector<std::string>{"\xFF", std::string(1, '\0'), std::string(1, '\0')}));
}

// ---------------------------------------------------------------------------
// Detect file editor

TEST(DetectEditor, ElementWidth) {
  struct Case {
    const char* text;
    int value;
    bool ok;
  } cases[] = {
      {"7.5", 8, true},    {"6.5", 6, true},       {"12abc", 12, true},      {"", 0, true},
      {"-3", -3, true},    {"32767", 32767, true}, {"-32768", -32768, true}, {"32767.5", 0, false},
      {"40000", 0, false}, {"-32769", 0, false}};
  for (const Case& c : cases) {
    const Parsed<int16_t> p = parseElementWidth(QString::fromUtf8(c.text));
    EXPECT_EQ(p.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p.value, c.value) << c.text;
    }
  }
}

// 3 groups with 10 elements, keyed as the search program loads them.
void loadThirteen(core::ElementTable& table, core::NodeTree& tree) {
  const int perGroup[] = {3, 4, 3};
  int row = 0;
  for (int g = 0; g < 3; ++g) {
    ++row;
    const std::string groupKey = "c " + std::to_string(g + 1);
    tree.addRoot(groupKey, "group" + std::to_string(g + 1), core::kPictureGroup);
    table.row(row).boolElement = false;
    for (int e = 0; e < perGroup[g]; ++e) {
      ++row;
      tree.addChild(groupKey, "CH " + std::to_string(row), "el" + std::to_string(row),
                    core::kPictureNotSearched);
      table.row(row) = {"FF00", 1, std::string(core::kNotSearchedYet), true};
    }
  }
  table.intRowCount = static_cast<int16_t>(row);
}

TEST(DetectEditor, NewGroupAndElementAfterALoad) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  ASSERT_EQ(tree.count(), 13);

  const EditResult group = addGroup(tree, "new");
  ASSERT_TRUE(group.error.empty());
  EXPECT_EQ(tree.node(group.position).key, "c 14");
  const EditResult element =
      addElement(table, tree, group.position, "pic", "0F0F", QStringLiteral("2"));
  ASSERT_TRUE(element.error.empty());
  EXPECT_EQ(tree.node(element.position).key, "CH 14");
  EXPECT_EQ(tree.node(element.position).parent, group.position);
  EXPECT_EQ(table.intRowCount, 14);
  EXPECT_EQ(table.row(14).strErkennung, "0F0F");
  EXPECT_EQ(table.row(14).intZeilenumbruch, 2);

  // Saved and read back: the 13 records, then the group, then the element.
  core::ElementTable readTable;
  core::NodeTree readTree;
  const std::string bytes = core::formatDetectFile(table, tree, core::DetectVariant::SearchProgram);
  ASSERT_TRUE(
      core::parseDetectFile(bytes, core::DetectVariant::SearchProgram, readTable, readTree).ok);
  ASSERT_EQ(readTree.count(), 15);
  EXPECT_EQ(readTree.node(14).text, "new");
  EXPECT_EQ(readTree.node(15).text, "pic");
  EXPECT_EQ(readTable.row(15).strErkennung, "0F0F");
  EXPECT_EQ(readTable.row(15).intZeilenumbruch, 2);
}

TEST(DetectEditor, KeysStayUniqueAfterDeletions) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  tree.removeAt(tree.findKey("CH 3"));
  tree.removeAt(tree.findKey("CH 4"));  // 11 nodes
  EXPECT_EQ(newGroupKey(tree), "c 12");
  ASSERT_GT(addGroup(tree, "a").position, 0);  // c 12, 12 nodes
  EXPECT_EQ(newGroupKey(tree), "c 13");
  ASSERT_GT(addGroup(tree, "b").position, 0);  // c 13
  tree.removeAt(tree.findKey("CH 2"));         // 12 nodes: c 13 is taken
  EXPECT_EQ(newGroupKey(tree), "c 14");
  // Rows of deleted elements are not reused.
  const EditResult e = addElement(table, tree, tree.findKey("c 1"), "x", "", QString());
  EXPECT_EQ(tree.node(e.position).key, "CH 14");
  EXPECT_EQ(table.row(14).intZeilenumbruch, 0);
}

TEST(DetectEditor, WhatIsNotAddedAndWhy) {
  core::ElementTable table;
  core::NodeTree tree;
  loadThirteen(table, tree);
  // No selection or an element selected: nothing, no message.
  for (int selected : {0, 2, 99}) {
    const EditResult r = addElement(table, tree, selected, "x", "FF", QStringLiteral("1"));
    EXPECT_EQ(r.position, 0);
    EXPECT_TRUE(r.error.empty());
  }
  // A width outside 16 bits: a message, nothing added.
  EditResult wide = addElement(table, tree, 1, "x", "FF", QStringLiteral("40000"));
  EXPECT_EQ(wide.position, 0);
  EXPECT_FALSE(wide.error.empty());
  EXPECT_EQ(tree.count(), 13);
  EXPECT_EQ(table.intRowCount, 13);
  // A full table: a message, nothing added.
  table.intRowCount = core::kMaxRows;
  EditResult full = addElement(table, tree, 1, "x", "FF", QStringLiteral("1"));
  EXPECT_EQ(full.position, 0);
  EXPECT_NE(full.error.find("5000"), std::string::npos);
  EXPECT_EQ(tree.count(), 13);
  EXPECT_EQ(table.intRowCount, core::kMaxRows);
  table.intRowCount = core::kMaxRows - 1;
  EXPECT_GT(addElement(table, tree, 1, "x", "FF", QStringLiteral("1")).position, 0);
  EXPECT_EQ(table.intRowCount, core::kMaxRows);
}

// ---------------------------------------------------------------------------
// quendal-cli

struct CliRun {
  int exitCode = -1;  // -1: it did not end in time (and was killed)
  QByteArray out, err;
};

CliRun runCli(const QStringList& args, int timeoutMs = 60000) {
  QProcess process;
  process.start(QStringLiteral(QUENDAL_CLI_PATH), args);
  CliRun run;
  if (!process.waitForFinished(timeoutMs)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

TEST(QuendalCli, StripDrawsRowsAsPng) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes(64, 0x00);
  bytes[16] = 0x80;  // offset 0x10
  bytes[18] = 0xFF;
  bytes[63] = 0x01;  // the last byte
  writeFile(flash, bytes);
  const QString png = dir.filePath("strip.png");

  CliRun run = runCli({"strip", flash, "--width", "2", "--offset", "0x10", "--out", png});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.width(), 16);
  ASSERT_EQ(image.height(), 24);  // (64 - 16) / 2 rows, the last holding the last byte
  EXPECT_EQ(image.pixel(0, 0), kBlackArgb);
  EXPECT_EQ(image.pixel(1, 0), kPaleArgb);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.pixel(x, 1), kBlackArgb);
  EXPECT_EQ(image.pixel(15, 23), kBlackArgb);
  EXPECT_EQ(image.pixel(14, 23), kPaleArgb);

  run = runCli({"strip", flash, "--width", "2", "--offset", "10", "--rows", "3", "--out", png});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(QImage(png).height(), 3);
}

TEST(QuendalCli, FindTextPrintsTheHits) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes = {'-', 'a', 'b', 0x00, 0x01, 'c'};
  writeFile(flash, bytes);
  CliRun run = runCli({"findtext", flash, "ab"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "-97\t0001\tja, Offset 0x3\n0\t6162\tja, Offset 0x1\n");
  run = runCli({"findtext", dir.filePath("none.bin"), "ab"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("No such file or directory"));
}

TEST(QuendalCli, FindTextInAFileCutShortWhileSearchedFailsWithTheReason) {
  QTemporaryDir dir;
  const std::string flash = dir.filePath("ff.bin").toStdString();
  std::vector<uint8_t> bytes(6u << 20, 0x11);
  bytes[(5u << 20) + 1] = 'a';
  bytes[(5u << 20) + 2] = 'b';
  writeFile(QString::fromStdString(flash), bytes);
  const testing_support::CutRun run = testing_support::runCuttingWhenMapped(
      QUENDAL_CLI_PATH, {"findtext", flash, "ab"}, flash, bytes.size(), 4096,
      dir.filePath("out").toStdString(), dir.filePath("err").toStdString());
  ASSERT_TRUE(run.cut) << "the search never mapped the fullflash";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "quendal-cli: the file " + flash + " has changed (cut short) while it was read\n");
  EXPECT_EQ(run.out, "");
}

TEST(QuendalCli, Bmp2HexPrintsTheTrimmedHexAndItsLength) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath("pic.bmp");
  ASSERT_TRUE(picture(12, 2, {0, 11, 12}).save(bmp, "BMP"));
  CliRun run = runCli({"bmp2hex", bmp});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "8018");
  EXPECT_EQ(lines[1], "2 Bytes");

  const QString junk = dir.filePath("junk.bmp");
  writeFile(junk, {'B', 'M', 1, 2, 3});
  EXPECT_EQ(runCli({"bmp2hex", junk}).exitCode, 1);
  EXPECT_EQ(runCli({"bmp2hex", dir.filePath("none.bmp")}).exitCode, 1);
}

// A FIFO without a writer: refused with the reason, never waited for.
TEST(QuendalCli, FifoIsRefusedWithoutWaiting) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QStringList cases[] = {
      {"bmp2hex", fifo},
      {"findtext", fifo, "ab"},
      {"strip", fifo, "--width", "2", "--out", dir.filePath("a.png")},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun run = runCli(args, 20000);
    EXPECT_EQ(run.exitCode, 1) << "-1: it waited for the FIFO";
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
}

TEST(QuendalCli, BadUsage) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, {1, 2, 3});
  const QStringList bad[] = {
      {},
      {"nonsense"},
      {"strip", flash, "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "0", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "7", "--offset", "80000000", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "7", "--rows", "0", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width"},
      {"findtext", flash},
      {"bmp2hex"},
  };
  for (const QStringList& args : bad) {
    CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("usage")) << args.join(' ').toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
  // A file that cannot be written: failed, no picture left behind.
  CliRun unwritable = runCli({"strip", flash, "--width", "1", "--out", dir.filePath("no/a.png")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

// ---------------------------------------------------------------------------
// Long jobs end when their progress callback says so

TEST(StoppedJobs, ACandidateSearchEndsAndTheRestIsNotSearched) {
  // "ab" at 0x10 and, under the shift +1, "bc" near the end: a search that
  // is told to stop after its first report has found the first only.
  std::vector<uint8_t> image(8u << 20, 0);
  image[0x10] = 'a';
  image[0x11] = 'b';
  image[image.size() - 10] = 'b';
  image[image.size() - 9] = 'c';
  const std::vector<Candidate> ab = makeCandidates(QStringLiteral("ab"));
  ASSERT_EQ(searchCandidates(ab, span(image))[98], foundText(image.size() - 10));
  int calls = 0;
  const std::vector<std::string> stopped =
      searchCandidates(ab, span(image), [&](uint64_t, uint64_t) { return ++calls < 1; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stopped[97], "ja, Offset 0x10");
  EXPECT_EQ(stopped[98], "noch nicht gesucht");
  EXPECT_EQ(stopped[0], "noch nicht gesucht");  // 00 01 is nowhere, but not every byte was seen

  // The same for a list of unrelated patterns, searched one by one.
  std::vector<Candidate> list = {{0, "6162", true}, {1, "6399", true}, {2, "0102", true}};
  calls = 0;
  const std::vector<std::string> first =
      searchCandidates(list, span(image), [&](uint64_t, uint64_t) { return ++calls < 1; });
  EXPECT_EQ(first, (std::vector<std::string>{"ja, Offset 0x10", "noch nicht gesucht",
                                             "noch nicht gesucht"}));
}

TEST(StoppedJobs, ABitmapConversionEndsAndGivesNothing) {
  QImage image = picture(8, 3, {0, 1, 2, 3, 4, 5, 6, 7});
  std::vector<int> rows;
  const std::string hex = bitmapToHex(image, [&](int y) {
    rows.push_back(y);
    return y < 1;
  });
  EXPECT_EQ(hex, "");
  EXPECT_EQ(rows, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace quendal
