// The scan on the project's own firmware-like test image (testing/
// firmwareimage.h: 6 MiB of generated code, tables, text and fill with 30
// pictures drawn into it) and on others of its kind with the same pictures
// elsewhere. These images are made by the generator that the first, rule-
// based scan was fitted to, not from real firmware: what they measure is
// recall on that generator's pictures, and that the scan keeps its promises
// on a large image (best first, no overlaps, few false regions). The
// floors are what the scan reaches today, to be raised as it does; the
// measure that the scan is tuned and judged by is the real-data corpus
// (docs/picture-corpus.md).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "finder/scan.h"
#include "testing/firmwareimage.h"

namespace finder {
namespace {

using testing_support::DrawnPicture;
using testing_support::FirmwareImage;

// The image of the benchmark and, for k > 0, others with the same pictures
// in the same settings but other surroundings and places.
uint64_t seedOf(int k) {
  return k == 0 ? testing_support::kFirmwareImageSeed
                : static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ull;
}

struct Floor {
  int image;     // seedOf(image)
  size_t found;  // pictures found at least (of 30)
};

void PrintTo(const Floor& f, std::ostream* os) { *os << "image " << f.image; }

uint64_t endOf(const Region& r) {
  return r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows);
}

class OnTheFirmwareImage : public ::testing::TestWithParam<Floor> {};

// Found as testing_support::found counts it: a region of the picture's width
// that starts within its first row that a scan can tell. False regions
// (overlapping no picture) at most one for three found, and none at all
// while so few are found.
TEST_P(OnTheFirmwareImage, FindsAtLeastTheFloorWithFewFalseRegions) {
  const FirmwareImage f = testing_support::buildFirmwareImage(seedOf(GetParam().image));
  ASSERT_EQ(f.image.size(), testing_support::kFirmwareImageSize);
  ASSERT_EQ(f.pictures.size(), 30u);
  const auto regions = findPictures(f.image, {});
  ASSERT_TRUE(regions.ok());
  size_t hits = 0;
  std::string missed;
  for (const DrawnPicture& p : f.pictures) {
    const bool found = testing_support::found(f, *regions, p);
    hits += found ? 1 : 0;
    if (!found) missed += " [" + p.name + "]";
  }
  const size_t falseRegions = testing_support::falseRegions(f, *regions);
  EXPECT_GE(hits, GetParam().found) << hits << " of 30, missed" << missed;
  EXPECT_LE(falseRegions * 3, hits) << falseRegions << " false regions for " << hits;
  for (size_t i = 0; i < regions->size(); ++i) {
    const Region& r = (*regions)[i];
    if (i > 0) {
      EXPECT_GE((*regions)[i - 1].score, r.score) << "not best first at " << i;
    }
    EXPECT_LE(endOf(r), f.image.size());
    for (size_t j = 0; j < i; ++j) {
      const Region& o = (*regions)[j];
      EXPECT_FALSE(r.offset < endOf(o) && o.offset < endOf(r)) << i << " overlaps " << j;
    }
  }
}

// Today: 6, 8, 6, 8 and 7 of the 30, no false region. (The rule-based scan
// found 26 or 27 of them, with a rule for each kind of picture that this
// generator draws.)
const Floor kFloors[] = {{0, 6}, {1, 8}, {2, 6}, {3, 8}, {6, 7}};

INSTANTIATE_TEST_SUITE_P(FindPictures, OnTheFirmwareImage, ::testing::ValuesIn(kFloors));

}  // namespace
}  // namespace finder
