// A fullflash of 1 GiB, far beyond any phone's: a sparse file with a few
// pictures written into it. Both element searches find them, with anonymous
// memory bounded however large the file is (the file's own pages, mapped for
// reading, are the kernel's cache and count toward RSS only as they are read).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/detectfile.h"
#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "testing/hostile_support.h"

namespace {

using hostile::kMiB;

constexpr uint64_t kGiB = 1024 * kMiB;

struct Picture {
  const char* label;
  uint64_t offset;  // where it is written; kAbsent: nowhere
  std::string bytes;
  int16_t width;
};
constexpr uint64_t kAbsent = ~uint64_t{0};

class HugeFlash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new hostile::ScratchDir();
    ASSERT_TRUE(dir_->valid());
    flash_ = dir_->file("fullflash-1GiB.bin");
    pictures_ = {
        {"near the start", 0x1F3, hostile::noise(8 * 12, 1), 8},
        {"across a 1 MiB piece", kMiB - 5, hostile::noise(4 * 30, 2), 4},
        {"in the middle", 0x1234567, hostile::noise(16 * 64, 3), 16},
        {"three bytes", 0x2000000, hostile::noise(3, 4), 1},
        {"the last bytes", kGiB - 64, hostile::noise(8 * 8, 5), 8},
        {"nowhere", kAbsent, hostile::noise(8 * 10, 6), 8},
        // The holes read as zero bytes: an erased picture is found at once.
        {"all zeros", 0, std::string(32, '\0'), 4},
    };
    const int fd = ::open(flash_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kGiB)), 0);
    for (const Picture& p : pictures_) {
      if (p.offset == kAbsent || p.bytes.find_first_not_of('\0') == std::string::npos) continue;
      ASSERT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)),
                static_cast<ssize_t>(p.bytes.size()));
    }
    ::close(fd);

    detect_ = "\"[huge]\"\r\n";
    for (const Picture& p : pictures_) {
      detect_ += std::string("\"{") + p.label + "}\"\r\n\"" + core::bytesToHex(p.bytes) +
                 "\"\r\n\"" + std::to_string(p.width) + "\"\r\n";
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The job of one search in a child: load, search, compare every row.
  static std::string searchAndCheck(bool multi) {
    core::ElementTable table;
    core::NodeTree tree;
    const core::Status read =
        core::parseDetectFile(detect_, core::DetectVariant::Editor, table, tree);
    if (!read.ok()) return "detect text not read: " + read.message();
    core::TextStatusLine status;
    const core::SearchResult searched =
        multi ? core::MultiSearchElements(table, tree, flash_, status)
              : core::SearchElements(table, tree, flash_, false, status);
    if (!searched) return "search failed: " + searched.status().message();
    std::string problems;
    for (size_t i = 0; i < pictures_.size(); ++i) {
      const Picture& p = pictures_[i];
      const std::string want = p.offset == kAbsent ? "no" : core::hexOffset(p.offset);
      const std::string& got = table.row(static_cast<int>(i) + 2).strGefunden;
      if (got != want) problems += std::string(p.label) + ": " + got + " instead of " + want + "; ";
    }
    const int found = static_cast<int>(pictures_.size()) - 1;
    const std::string ok = "searching elements...ok (" + std::to_string(found) + "/" +
                           std::to_string(pictures_.size()) + ")";
    if (status.text() != ok) problems += "status '" + status.text() + "'; ";
    if (searched->found != found) problems += "found " + std::to_string(searched->found) + "; ";
    return problems;
  }

  static hostile::ScratchDir* dir_;
  static std::string flash_;
  static std::string detect_;
  static std::vector<Picture> pictures_;
};

hostile::ScratchDir* HugeFlash::dir_ = nullptr;
std::string HugeFlash::flash_;
std::string HugeFlash::detect_;
std::vector<Picture> HugeFlash::pictures_;

// At most 256 MiB of heap and anonymous mappings on top of what the child
// starts with; the read-only mapping of the file is not counted. A search
// that takes longer than the timeout counts as hung.
void expectFoundWithBoundedMemory(const std::string& name, const std::function<std::string()>& job,
                                  unsigned timeoutSeconds) {
  const hostile::ChildReport report =
      hostile::runInChild(job, hostile::Limit::Data, 256, timeoutSeconds);
  hostile::printFigures(name + " over 1 GiB", report);
  EXPECT_TRUE(report.passed()) << report.describe();
  if (!hostile::kSanitized) {
    EXPECT_LT(report.anonGrowthKiB(), 256 * 1024) << report.describe();
  }
}

TEST_F(HugeFlash, SingleSearchFindsEveryPictureWithBoundedMemory) {
  expectFoundWithBoundedMemory(
      "SearchElements", [] { return searchAndCheck(false); }, 60);
}

// The multi search scans in pieces of 1 MiB: a run of zeros that spans
// hundreds of pieces must be measured once, not once per piece.
TEST_F(HugeFlash, MultiSearchFindsEveryPictureWithBoundedMemory) {
  expectFoundWithBoundedMemory(
      "MultiSearchElements", [] { return searchAndCheck(true); }, 30);
}

}  // namespace
