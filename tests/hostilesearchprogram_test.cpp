// The search program on the same hostile inputs: a fullflash of 1 GiB for
// its visual search and its hex string search, one past 2 GiB for
// quendal-cli's picture scan and width guess, and a typed hex string of ten
// million digits on its manual input page.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <string>
#include <vector>

#include "imaging/surface.h"
#include "search/manualinput.h"
#include "search/textsearch.h"
#include "search/visualsearch.h"
#include "testing/hostile_support.h"
#include "testing/picturezoo.h"

namespace {

using hostile::kMiB;

constexpr uint64_t kGiB = 1024 * kMiB;

TEST(HostileSearchProgram, GiBFullflashIsDrawnAndSearchedWithBoundedMemory) {
  hostile::ScratchDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string flash = dir.file("fullflash-1GiB.bin");
  const std::string text = "Hello, Siemens!";
  constexpr uint64_t kTextAt = kGiB - 4096;
  const std::string picture = hostile::noise(4 * 16, 21);
  constexpr uint64_t kPictureAt = kGiB - 64;  // the last 16 rows of 4 bytes
  {
    const int fd = ::open(flash.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kGiB)), 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), static_cast<off_t>(kTextAt)),
              static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::pwrite(fd, picture.data(), picture.size(), static_cast<off_t>(kPictureAt)),
              static_cast<ssize_t>(picture.size()));
    ::close(fd);
  }

  const hostile::ChildReport strip = hostile::runInChild(
      [&]() -> std::string {
        core::FlashRowReader reader;
        if (core::Status s = reader.open(flash); !s.ok()) return "not opened: " + s.message();
        if (reader.length() != kGiB) return "wrong length";
        // The scroll bar's scale stays within its 16-bit range.
        const quendal::ScrollScale scale(reader.length());
        if (scale.maximum() > quendal::ScrollScale::kMaxValue || scale.maximum() <= 0)
          return "scroll maximum " + std::to_string(scale.maximum());
        if (scale.valueFor(static_cast<int64_t>(kGiB)) != scale.maximum()) return "end unreachable";
        const quendal::StripResult result =
            quendal::renderStrip(reader, static_cast<int64_t>(kPictureAt), 4, 20);
        if (!result.ok()) return "strip: " + result.status().message();
        // 16 rows hold the picture; the row with the file's last byte is the last drawn.
        if (result->rows != 16) return "drew " + std::to_string(result->rows) + " rows";
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 32; ++x) {
            const uint8_t byte = static_cast<uint8_t>(picture[static_cast<size_t>(y * 4 + x / 8)]);
            const bool black = (byte >> (7 - x % 8)) & 1;
            const QRgb want = core::toArgb(black ? core::kBlack : quendal::kStripBackground);
            if (result->image.pixel(x, y) != want) return "wrong pixel in row " + std::to_string(y);
          }
        }
        return "";
      },
      hostile::Limit::Data, 256);
  hostile::printFigures("visual search strip at the end of 1 GiB", strip);
  EXPECT_TRUE(strip.passed()) << strip.describe();

  const hostile::ChildReport search = hostile::runInChild(
      [&]() -> std::string {
        const std::vector<quendal::Candidate> candidates =
            quendal::makeCandidates(QString::fromStdString(text));
        const core::Result<std::vector<std::string>> searched =
            quendal::searchCandidatesInFile(candidates, flash, false);
        if (!searched.ok()) return "not searched: " + searched.status().message();
        const std::vector<std::string>& results = *searched;
        if (results.size() != candidates.size()) return "not a result per candidate";
        for (size_t i = 0; i < candidates.size(); ++i) {
          const std::string want = candidates[i].shift == 0 ? quendal::foundText(kTextAt) : "nein";
          if (results[i] != want) {
            return "shift " + std::to_string(candidates[i].shift) + ": " + results[i];
          }
        }
        return "";
      },
      hostile::Limit::Data, 256, 120);
  hostile::printFigures("hex string search of 231 candidates over 1 GiB", search);
  EXPECT_TRUE(search.passed()) << search.describe();
  if (!hostile::kSanitized) {
    EXPECT_LT(search.anonGrowthKiB(), 256 * 1024) << search.describe();
  }
}

// quendal-cli run with at most limitMiB of data memory (heap and anonymous
// maps; the mapped fullflash is not counted), no limit under the
// sanitizers, whose shadow memory is counted. Its output, or a description
// of how it failed.
std::string cliOutput(const QStringList& args, rlim_t limitMiB) {
  QProcess process;
  process.setChildProcessModifier([limitMiB] {
    if (hostile::kSanitized) return;
    const struct rlimit limit = {limitMiB << 20, limitMiB << 20};
    ::setrlimit(RLIMIT_DATA, &limit);
  });
  process.start(QStringLiteral(QUENDAL_CLI_PATH), args);
  if (!process.waitForStarted() || !process.waitForFinished(600000)) return "did not run";
  const QByteArray err = process.readAllStandardError();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return "failed (" + std::to_string(process.exitCode()) + "): " + err.toStdString();
  return process.readAllStandardOutput().toStdString();
}

// A picture past 2 GiB of a sparse fullflash: find-pictures lists it at its
// offset, and guess-width takes that offset and gives its width; the scan
// reads the whole mapped file within 64 MiB of data memory.
TEST(HostileSearchProgram, PicturesPastTwoGiBAreFoundAndTheirWidthGuessed) {
  hostile::ScratchDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string flash = dir.file("fullflash-2GiB.bin");
  constexpr uint64_t kPictureAt = 0x801E7A47;
  const testing_support::ZooPicture* envelope = nullptr;
  const std::vector<testing_support::ZooPicture> zoo = testing_support::pictureZoo();
  for (const testing_support::ZooPicture& p : zoo)
    if (p.name == "envelope 40x26") envelope = &p;
  ASSERT_NE(envelope, nullptr);
  ASSERT_EQ(envelope->bytesPerRow, 5);
  ASSERT_EQ(envelope->bytes.size(), 5u * 26u);
  {
    const int fd = ::open(flash.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(2 * kGiB + 2 * kMiB)), 0);
    ASSERT_EQ(::pwrite(fd, envelope->bytes.data(), envelope->bytes.size(),
                       static_cast<off_t>(kPictureAt)),
              static_cast<ssize_t>(envelope->bytes.size()));
    ::close(fd);
  }
  const QString path = QString::fromStdString(flash);
  const std::string regions = cliOutput({"find-pictures", path}, 64);
  EXPECT_EQ(regions.substr(0, regions.find('\n')).substr(0, 15), "0x801E7A47\t5\t26") << regions;
  const std::string widths =
      cliOutput({"guess-width", path, "--offset", "801E7A47", "--bytes", "130"}, 64);
  EXPECT_EQ(widths.substr(0, 2), "5\t") << widths;
}

TEST(HostileSearchProgram, TenMillionTypedDigitsAreVerifiedViewedAndSplit) {
  // Ten million digits and one too many, as pasted into txtInput.
  const std::string digits = [] {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : hostile::noise(5000000, 31)) {
      out += kHex[static_cast<uint8_t>(c) >> 4];
      out += kHex[static_cast<uint8_t>(c) & 15];
    }
    return out + "F";
  }();
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        const QString input =
            QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
        const core::Result<quendal::ManualEdit> verified =
            quendal::verifyInput(input, QStringLiteral("16"));
        if (!verified.ok() || verified->text.size() != 10000000) return "verify";

        const core::Result<quendal::ManualView> view =
            quendal::viewInput(input, QStringLiteral("16"));
        // Pixel rows 5 to 32767: the rest of the 312,500 rows is left out.
        if (!view.ok() || view->rows.size() != 32763) return "view";
        if (view->rows.front().size() != 16) return "view row width";

        // 312,500 rows into 7 parts: 6 rows go, 44,642 rows a part.
        const core::Result<quendal::ManualEdit> split =
            quendal::splitInput(input, QStringLiteral("16"), QStringLiteral("7"));
        if (!split.ok()) return "split: " + split.status().message();
        if (split->rowsRemoved != 6) return "split: ";
        if (split->text.size() != 7 * (44642 * 32 + 2)) return "split length";
        if (split->text.count(QStringLiteral("\r\n")) != 7) return "split lines";

        // As many parts as the box allows would make a text of gigabytes.
        const core::Result<quendal::ManualEdit> refused =
            quendal::splitInput(input, QStringLiteral("16"), QStringLiteral("2147483647"));
        if (refused.ok() || refused.status().message().empty()) return "huge split not refused";
        return "";
      },
      hostile::Limit::Data, 256);
  hostile::printFigures("10 million typed digits: verify, view, split", report);
  EXPECT_TRUE(report.passed()) << report.describe();
}

}  // namespace
