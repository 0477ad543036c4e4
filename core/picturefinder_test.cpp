#include "core/picturefinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "demo/demoflash.h"
#include "testing/firmwareimage.h"

namespace core {
namespace {

using testing_support::DrawnPicture;
using testing_support::FirmwareImage;

constexpr size_t kFoundToday = 27;

// The image of the benchmark and, for k > 0, others with the same pictures
// in the same settings but other surroundings and places.
uint64_t seedOf(int k) {
  return k == 0 ? testing_support::kFirmwareImageSeed
                : static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull;
}

struct Scanned {
  FirmwareImage firmware;
  std::vector<PictureRegion> regions;
};

// Each image built and scanned once for all the tests here.
const Scanned& scanned(int k) {
  static std::map<int, Scanned> done;
  auto it = done.find(k);
  if (it == done.end()) {
    Scanned s;
    s.firmware = testing_support::buildFirmwareImage(seedOf(k));
    auto regions = findPictures(s.firmware.image, {});
    EXPECT_TRUE(regions.ok());
    if (regions.ok()) s.regions = *regions;
    it = done.emplace(k, std::move(s)).first;
  }
  return it->second;
}

const FirmwareImage& firmware() { return scanned(0).firmware; }

uint64_t endOf(const PictureRegion& r) {
  return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
}
uint64_t endOf(const DrawnPicture& p) {
  return p.offset + static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.rows);
}

bool overlaps(const PictureRegion& r, uint64_t begin, uint64_t end) {
  return r.offset < end && begin < endOf(r);
}

// Found as counted here: a region of the picture's width starting within
// its first row that a scan can tell. The scan reaches 27 of the 30
// pictures of the benchmark's image (the goal is 27, 90 %) and at least 26
// of every other image tried; the false regions must stay at most one for
// three found pictures. Still missed everywhere: the SETTINGS banner (seven
// rows of a small font, too few to tell from code), the word logo (on
// zeros, its margins wider than a byte on both sides) and the rings logo
// (its circles repeat every three bytes, and three bytes wins).
class FindsMostPictures : public ::testing::TestWithParam<int> {};

TEST_P(FindsMostPictures, WithFewFalseRegions) {
  const Scanned& s = scanned(GetParam());
  const FirmwareImage& f = s.firmware;
  const std::vector<PictureRegion>& regions = s.regions;
  ASSERT_EQ(f.image.size(), testing_support::kFirmwareImageSize);
  ASSERT_EQ(f.pictures.size(), 30u);
  size_t hits = 0;
  std::string missed;
  for (const DrawnPicture& p : f.pictures) {
    const bool found = testing_support::found(f, regions, p);
    hits += found ? 1 : 0;
    if (!found) missed += " [" + p.name + "]";
  }
  const size_t falseRegions = testing_support::falseRegions(f, regions);
  EXPECT_GE(hits, GetParam() == 0 ? kFoundToday : kFoundToday - 1)
      << hits << " of " << f.pictures.size() << ", missed" << missed;
  EXPECT_LE(falseRegions * 3, hits) << falseRegions << " false regions for " << hits;
  for (size_t i = 1; i < regions.size(); ++i) {
    EXPECT_GE(regions[i - 1].score, regions[i].score) << "not best first at " << i;
  }
  for (size_t i = 0; i < regions.size(); ++i) {
    for (size_t j = i + 1; j < regions.size(); ++j) {
      EXPECT_FALSE(overlaps(regions[i], regions[j].offset, endOf(regions[j])));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FindPictures, FindsMostPictures, ::testing::Values(0, 1, 2, 3, 6));

// Pictures found from their first row (to their last, when whole), each a
// case that a simpler scan gets wrong.
struct FoundCase {
  int image;  // seedOf(image)
  const char* name;
  bool whole;
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name << " in image " << c.image; }

class Found : public ::testing::TestWithParam<FoundCase> {};

TEST_P(Found, FromItsFirstRow) {
  const FoundCase& c = GetParam();
  const Scanned& s = scanned(c.image);
  const auto it = std::find_if(s.firmware.pictures.begin(), s.firmware.pictures.end(),
                               [&](const DrawnPicture& p) { return p.name == c.name; });
  ASSERT_NE(it, s.firmware.pictures.end());
  const auto r = std::find_if(s.regions.begin(), s.regions.end(), [&](const PictureRegion& g) {
    return overlaps(g, it->offset, endOf(*it));
  });
  ASSERT_NE(r, s.regions.end());
  EXPECT_EQ(r->offset, it->offset);
  EXPECT_EQ(r->width, it->width);
  if (c.whole) {
    EXPECT_EQ(r->rows, it->rows);
  }
}

const FoundCase kFoundCases[] = {
    // Its top border is a wide run of ink over its letters' first shapes,
    // which its own rows predict badly from below: not split there.
    {0, "inverted logo STOP", true},
    // Its roof is wider than its walls by two columns on either side: the
    // eaves join the roof to the walls, and the roof's rows are taken on up
    // to its tip.
    {0, "icon house", true},
    // One byte wide, its rows two values that are printable characters.
    {0, "narrow scroll bar", true},
    // A frame 29 pixels wide: three pad bits between its right side and the
    // next row's left side set the row phase.
    {0, "banner MENU", true},
    // So does the frame of the sun logo, 101 pixels wide, behind a header;
    // the rows of its circle alone are centred and tell nothing. Its text,
    // which the circle's rows do not predict, is joined on where the
    // frame's sides go on.
    {0, "logo sun", true},
    // Behind a header, its empty columns evenly spaced: the start after the
    // header keeps its phase, and the header is not taken on above its top
    // line.
    {0, "icon signal", false},
    // One byte wide on zeros: a stroke, an arrowhead and, after two blank
    // rows, a line.
    {0, "narrow arrow", false},
    // In a resource block right under the clock, whose last rows would run
    // into the key's header and first rows.
    {3, "icon key", true},
    // Code caught above its frame touches its pad bits.
    {6, "banner MENU", true},
    // A dithered picture seen at twice its width, where its frame's lines
    // share their rows with code.
    {2, "dithered bar", true},
};

INSTANTIATE_TEST_SUITE_P(FindPictures, Found, ::testing::ValuesIn(kFoundCases));

TEST(FindPictures, FindsThePicturesThatTheDemoDetectFileLeavesOut) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  std::vector<ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  }
  const auto regions = findPictures(d.image, listed);
  ASSERT_TRUE(regions.ok());
  int hidden = 0;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) continue;
    ++hidden;
    bool found = false;
    for (const PictureRegion& r : *regions) {
      found |= r.width == p.bytesPerRow && overlaps(r, p.offset, p.offset + p.bytes.size());
    }
    EXPECT_TRUE(found) << p.label;
  }
  EXPECT_EQ(hidden, 3);
  for (const PictureRegion& r : *regions) {
    for (const ByteRange& e : listed) EXPECT_FALSE(overlaps(r, e.begin, e.end));
  }
}

// The demo's unlisted pictures lie on zero bytes with a blank first row:
// each region has the picture's exact width and covers exactly its rows
// from the first to the last that holds ink, to the byte.
TEST(FindPictures, DemoPicturesOnZerosSpanExactlyTheirRowsWithInk) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  std::vector<ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  }
  const auto regions = findPictures(d.image, listed);
  ASSERT_TRUE(regions.ok());
  struct Expected {
    const char* label;
    uint64_t offset;
    int width;
    int rows;
  };
  // Worked out from the drawings: the clock's and the smiley's first rows
  // are blank, the padlock's first row too; their last rows with ink.
  const Expected expected[] = {
      {"Alarm clock", 0x1E7A47, 7, 38},
      {"Smiley", 0x33C104, 4, 29},
      {"Padlock", 0x3D2209, 2, 15},
  };
  for (const Expected& e : expected) {
    const demo::PlacedPicture* placed = nullptr;
    for (const demo::PlacedPicture& p : d.pictures) {
      if (p.label == e.label) placed = &p;
    }
    ASSERT_NE(placed, nullptr) << e.label;
    // The expectation matches the drawing: rows with ink exactly there.
    const auto w = static_cast<size_t>(placed->bytesPerRow);
    ASSERT_EQ(placed->bytesPerRow, e.width) << e.label;
    auto blankRow = [&](size_t row) {
      return placed->bytes.find_first_not_of('\0', row * w) >= (row + 1) * w;
    };
    const size_t top = (e.offset - placed->offset) / w;
    ASSERT_EQ((e.offset - placed->offset) % w, 0u) << e.label;
    for (size_t row = 0; row < top; ++row) EXPECT_TRUE(blankRow(row)) << e.label;
    EXPECT_FALSE(blankRow(top)) << e.label;
    EXPECT_FALSE(blankRow(top + static_cast<size_t>(e.rows) - 1)) << e.label;
    for (size_t row = top + static_cast<size_t>(e.rows); row < placed->bytes.size() / w; ++row)
      EXPECT_TRUE(blankRow(row)) << e.label;

    const PictureRegion* got = nullptr;
    for (const PictureRegion& r : *regions) {
      if (overlaps(r, placed->offset, placed->offset + placed->bytes.size())) got = &r;
    }
    ASSERT_NE(got, nullptr) << e.label;
    EXPECT_EQ(got->offset, e.offset) << e.label;
    EXPECT_EQ(got->width, e.width) << e.label;
    EXPECT_EQ(got->rows, e.rows) << e.label;
  }
}

// Excluding some pictures leaves exactly those out: no region touches them,
// and the rest are found as before.
TEST(FindPictures, ExcludedRangesAreLeftOut) {
  const FirmwareImage& f = firmware();
  const auto all = findPictures(f.image, {});
  ASSERT_TRUE(all.ok());
  std::vector<ByteRange> exclude;
  std::vector<const DrawnPicture*> kept;
  for (size_t i = 0; i < f.pictures.size(); ++i) {
    const DrawnPicture& p = f.pictures[i];
    if (i % 3 == 0) {
      exclude.push_back({p.offset, endOf(p)});
    } else {
      kept.push_back(&p);
    }
  }
  const auto some = findPictures(f.image, exclude);
  ASSERT_TRUE(some.ok());
  for (const PictureRegion& r : *some) {
    for (const ByteRange& e : exclude) {
      EXPECT_FALSE(overlaps(r, e.begin, e.end)) << "region at " << r.offset;
    }
  }
  // A picture in the same resource block as an excluded one may be
  // delimited differently without its neighbour's rows (and then be lost
  // under a neighbour's region); the others are found as before.
  size_t compared = 0;
  for (const DrawnPicture* p : kept) {
    bool nextToExcluded = false;
    for (const ByteRange& e : exclude) {
      nextToExcluded |= e.end <= p->offset && p->offset - e.end < 256;
    }
    if (nextToExcluded || !testing_support::found(f, *all, *p)) continue;
    ++compared;
    EXPECT_TRUE(testing_support::found(f, *some, *p)) << p->name;
  }
  EXPECT_GE(compared, 3u);
}

TEST(FindPictures, ReportsProgressAndStopsWhenCancelled) {
  const FirmwareImage& f = firmware();
  std::vector<uint64_t> dones;
  const auto done = findPictures(f.image, {}, [&](uint64_t d, uint64_t total) {
    EXPECT_EQ(total, f.image.size());
    dones.push_back(d);
    return true;
  });
  ASSERT_TRUE(done.ok());
  ASSERT_GE(dones.size(), 10u);
  EXPECT_EQ(dones.front(), 0u);
  EXPECT_EQ(dones.back(), f.image.size());
  EXPECT_TRUE(std::is_sorted(dones.begin(), dones.end()));

  for (size_t stopAt : {size_t{1}, size_t{5}, dones.size()}) {
    size_t calls = 0;
    const auto cancelled =
        findPictures(f.image, {}, [&](uint64_t, uint64_t) { return ++calls < stopAt; });
    ASSERT_FALSE(cancelled.ok()) << stopAt;
    EXPECT_EQ(cancelled.status().code(), StatusCode::Refused);
    EXPECT_EQ(cancelled.status().message(), "cancelled");
    EXPECT_EQ(calls, stopAt);
  }
}

TEST(FindPictures, EmptyAndTinyImagesGiveNoRegions) {
  const std::vector<std::vector<uint8_t>> images = {
      {},
      {0x3C},
      {0x18, 0x3C, 0x7E, 0xFF, 0x7E, 0x3C, 0x18},
      std::vector<uint8_t>(71, 0x00),
      std::vector<uint8_t>(200, 0xFF),
  };
  for (const auto& image : images) {
    const auto regions = findPictures(image, {});
    ASSERT_TRUE(regions.ok()) << image.size();
    EXPECT_TRUE(regions->empty()) << image.size();
  }
}

// A byte or a short run of bytes repeated over megabytes matches its rows
// at every multiple of its period, and runs of equal bytes look like the
// strokes of a narrow picture: a pattern that tall is no picture.
TEST(FindPictures, PatternsRepeatedOverMegabytesGiveNoRegions) {
  constexpr size_t kSize = size_t{2} << 20;
  std::vector<uint8_t> same(kSize, 0x42);
  std::vector<uint8_t> period(kSize);
  for (size_t i = 0; i < kSize; ++i) period[i] = i % 3 == 0 ? 0xFF : 0x18;
  for (const auto* image : {&same, &period}) {
    const auto regions = findPictures(*image, {});
    ASSERT_TRUE(regions.ok());
    EXPECT_TRUE(regions->empty()) << regions->size() << " regions, the first at "
                                  << (regions->empty() ? 0 : regions->front().offset);
  }
}

}  // namespace
}  // namespace core
