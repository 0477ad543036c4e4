#include "editor/editorlogic.h"
#include "testing/files.h"
#include "testing/tempdir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/export_import.h"
#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "imaging/imageio.h"
#include "imaging/raster.h"
#include "imaging/surface.h"
#include "testing/bitstrings.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Fixtures made here: temporary folders, flash images, detect files.

using TempDir = testing_support::TempDir;

// Written whole; a write that fails stops the test.
void writeFile(const std::string& path, const std::string& bytes) {
  testing_support::writeFile(path, bytes);
  ASSERT_EQ(testing_support::readFile(path), bytes) << path;
}

using testing_support::noiseBytes;
using testing_support::readFile;

std::string noiseHex(size_t bytes, uint32_t seed) {
  return core::bytesToHex(noiseBytes(bytes, seed));
}

int runWithArgs(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return cli::runImport(static_cast<int>(args.size()), argv.data());
}

struct Record {
  bool group;
  std::string label;
  std::string hex;
  int bytesPerRow;
};

std::string detectText(const std::vector<Record>& records) {
  std::string text;
  auto line = [&text](const std::string& field) { text += "\"" + field + "\"\r\n"; };
  for (const Record& r : records) {
    if (r.group) {
      line("[" + r.label + "]");
    } else {
      line("{" + r.label + "}");
      line(r.hex);
      line(std::to_string(r.bytesPerRow));
    }
  }
  return text;
}

struct Detect {
  core::ElementTable table;
  core::NodeTree tree;
};

void parseInto(Detect& d, const std::vector<Record>& records) {
  const core::Status read =
      core::parseDetectFile(detectText(records), core::DetectVariant::Editor, d.table, d.tree);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(d.tree.count(), static_cast<int>(records.size()));
}

// Marks node pos as a search would.
void markFound(Detect& d, int pos, uint64_t offset) {
  d.tree.node(pos).picture = core::kPictureFound;
  d.table.row(pos).strGefunden = core::hexOffset(offset);
}
void markNotFound(Detect& d, int pos) {
  d.tree.node(pos).picture = core::kPictureNotFound;
  d.table.row(pos).strGefunden = "no";
}

// Every status call, and the line as the editor's rule builds it.
// Whether a drawing went through and drew a picture.
bool drew(const editor::DrawResult& r) { return r.ok() && *r == editor::Drawn::Picture; }

// Whether a Load All item was not loaded, for this reason.
bool isNot(const editor::LoadAllItem& item, core::StatusCode code) {
  return !item.status.ok() && item.status.code() == code;
}

class RecordingStatus : public core::StatusSink {
 public:
  void addStatus(const std::string& text, bool overwrite) override {
    calls.emplace_back(text, overwrite);
    line = overwrite ? text : line + text;
  }
  // A progress that keeps the total it was last given.
  core::Progress progress() {
    return [this](uint64_t, uint64_t total) {
      progressMax = static_cast<int64_t>(total);
      return true;
    };
  }
  // The full lines, each taken when the next overwrite replaced it.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& [text, overwrite] : calls) {
      if (overwrite || out.empty()) {
        out.push_back(text);
      } else {
        out.back() += text;
      }
    }
    return out;
  }
  std::vector<std::pair<std::string, bool>> calls;
  std::string line;
  int64_t progressMax = -1;
};

QImage solidImage(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// ---------------------------------------------------------------------------
// Preview geometry

struct GeometryCase {
  const char* name;
  int width, height;
  bool zoom;
  double twips;
  int outWidth, outHeight;
  const char* caption;
  int horizontalMax, verticalMax;
  QSize grown = QSize(0, 0);  // the preview's boxes in a grown window, in pixels
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class PreviewGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PreviewGeometryTest, SizesCaptionAndScrollBars) {
  const GeometryCase& c = GetParam();
  const editor::PreviewGeometry g =
      editor::previewGeometry(c.width, c.height, c.zoom, c.twips, c.twips, c.grown);
  EXPECT_EQ(g.outPicWidthTwips, c.outWidth);
  EXPECT_EQ(g.outPicHeightTwips, c.outHeight);
  EXPECT_EQ(g.caption.toStdString(), c.caption);
  EXPECT_EQ(g.horizontalMax, c.horizontalMax);
  EXPECT_EQ(g.verticalMax, c.verticalMax);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewGeometryTest,
    ::testing::Values(
        GeometryCase{"SmallZoom", 1560, 1200, true, 15, 1560, 1200, "preview [100%]", -1, -1},
        GeometryCase{"SmallOneToOne", 1560, 1200, false, 15, 1560, 1200, "preview [100%]", -1, -1},
        GeometryCase{"TallZoom", 1560, 6000, true, 15, 846, 3255, "preview [54%]", -1, -1},
        GeometryCase{"TallOneToOne", 1560, 6000, false, 15, 1560, 6000, "preview [100%]", -1, 199},
        GeometryCase{"WideZoom", 3600, 750, true, 15, 2055, 428, "preview [57%]", -1, -1},
        GeometryCase{"WideOneToOne", 3600, 750, false, 15, 3600, 750, "preview [100%]", 119, -1},
        // 3255 / 26040 is exactly 12.5 %: the half goes to the even 12.
        GeometryCase{"HalfPercentToEven", 1560, 26040, true, 15, 195, 3255, "preview [12%]", -1,
                     -1},
        // Nearly square and large: only W against H decides, so it comes out too wide.
        GeometryCase{"LargeSquare", 3300, 3300, true, 15, 3255, 3255, "preview [99%]", -1, -1},
        GeometryCase{"ExactlyTestPictureSize", 1815, 3015, false, 15, 1815, 3015, "preview [100%]",
                     -1, -1},
        // At 120 dpi (12 twips per pixel) the excess is counted in that screen's pixels.
        GeometryCase{"OtherScreen", 2115, 3615, false, 12, 2115, 3615, "preview [100%]", 25, 50},
        GeometryCase{"ZeroHeightWide", 2400, 0, true, 15, 2055, 0, "preview [100%]", -1, -1},
        // In a grown window the boxes are larger by the growth: 100 pixels
        // more height fit the tall picture to 3255 + 1500 twips.
        GeometryCase{"TallZoomGrown", 1560, 6000, true, 15, 1236, 4755, "preview [79%]", -1, -1,
                     QSize(0, 100)},
        GeometryCase{"TallOneToOneGrown", 1560, 6000, false, 15, 1560, 6000, "preview [100%]", -1,
                     99, QSize(0, 100)},
        GeometryCase{"WideZoomGrown", 3600, 750, true, 15, 2955, 616, "preview [82%]", -1, -1,
                     QSize(60, 0)},
        GeometryCase{"SmallZoomGrown", 1560, 1200, true, 15, 1560, 1200, "preview [100%]", -1, -1,
                     QSize(50, 50)},
        // Grown enough, the tall picture fits whole.
        GeometryCase{"TallFitsWhenGrown", 1560, 6000, false, 15, 1560, 6000, "preview [100%]", -1,
                     -1, QSize(0, 199)}),
    [](const ::testing::TestParamInfo<GeometryCase>& c) { return c.param.name; });

// ---------------------------------------------------------------------------
// Drawing at 1:1

struct DrawCase {
  int bytesPerRow;
  int rows;
};

class DrawElementTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawElementTest, FastAndSlowGiveTheSamePixels) {
  const DrawCase c = GetParam();
  const std::string original = noiseHex(static_cast<size_t>(c.bytesPerRow * c.rows), c.rows);
  std::string fastHex = original;
  std::string slowHex = original;
  core::Surface fast(3, 3, core::kBlack), slow(5, 5, core::kBlack);
  const editor::DrawResult f =
      editor::drawElementPicture(fastHex, static_cast<int16_t>(c.bytesPerRow), true, fast);
  const editor::DrawResult s =
      editor::drawElementPicture(slowHex, static_cast<int16_t>(c.bytesPerRow), false, slow);
  ASSERT_TRUE(f.ok()) << f.status().message();
  ASSERT_TRUE(s.ok()) << s.status().message();
  EXPECT_TRUE(*f == editor::Drawn::Picture && *s == editor::Drawn::Picture);
  EXPECT_EQ(fast.width(), c.bytesPerRow * 8);
  EXPECT_EQ(fast.height(), c.rows);
  EXPECT_EQ(slow.width(), fast.width());
  EXPECT_EQ(slow.height(), fast.height());
  EXPECT_TRUE(fast.image() == slow.image());
  // Reading the pixels back gives the bytes that were drawn.
  EXPECT_EQ(core::surfaceToHex(slow, slow.width(), slow.height()), original);
  EXPECT_EQ(fastHex, original);
  EXPECT_EQ(slowHex, original);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawElementTest,
                         ::testing::Values(DrawCase{1, 1}, DrawCase{1, 16}, DrawCase{3, 5},
                                           DrawCase{13, 80}, DrawCase{25, 7}));

TEST(DrawElement, BitOrderAndIncompleteLastRow) {
  // Two whole rows of 2 bytes, then one byte of an incomplete third row.
  std::string slowHex = "8001FF00AA";
  std::string fastHex = slowHex;
  core::Surface slow, fast;
  ASSERT_TRUE(drew(editor::drawElementPicture(slowHex, 2, false, slow)));
  ASSERT_TRUE(drew(editor::drawElementPicture(fastHex, 2, true, fast)));
  ASSERT_EQ(slow.width(), 16);
  ASSERT_EQ(slow.height(), 2);
  EXPECT_EQ(slow.pixel(0, 0), core::kBlack);
  EXPECT_EQ(slow.pixel(1, 0), core::kWhite);
  EXPECT_EQ(slow.pixel(14, 0), core::kWhite);
  EXPECT_EQ(slow.pixel(15, 0), core::kBlack);
  EXPECT_EQ(slow.pixel(7, 1), core::kBlack);
  EXPECT_EQ(slow.pixel(8, 1), core::kWhite);
  EXPECT_TRUE(slow.image() == fast.image());
  // Only fast drawing trims the caller's string to whole rows.
  EXPECT_EQ(slowHex, "8001FF00AA");
  EXPECT_EQ(fastHex, "8001FF00");
}

TEST(DrawElement, BlankHexLeavesTheBoxAsItWas) {
  core::Surface box(7, 3, core::kBlack);
  const QImage before = box.image().copy();
  for (bool fast : {false, true}) {
    std::string hex = "   ";
    const editor::DrawResult r = editor::drawElementPicture(hex, 2, fast, box);
    EXPECT_FALSE(drew(r));
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(box.image() == before);
  }
}

TEST(DrawElement, UnusableSizesAreErrorsNotCrashes) {
  core::Surface box;
  std::string hex = "FFFF";
  EXPECT_FALSE(editor::drawElementPicture(hex, 0, false, box).ok());
  EXPECT_FALSE(editor::drawElementPicture(hex, -2, true, box).ok());
  // Line by line drawing addresses rows with 16 bits; fast drawing has no such bound.
  std::string tall(2u * 40000u, 'F');
  EXPECT_FALSE(editor::drawElementPicture(tall, 1, false, box).ok());
  EXPECT_TRUE(drew(editor::drawElementPicture(tall, 1, true, box)));
  EXPECT_EQ(box.height(), 40000);
  // 262136 pixels wide and 65 rows high is more than any picture we decode.
  std::string huge(2u * 32767u * 65u, 'F');
  for (bool fast : {false, true}) {
    const editor::DrawResult r = editor::drawElementPicture(huge, 32767, fast, box);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(drew(r));
    EXPECT_NE(r.status().message().find("too large"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// Replacement from a picture

TEST(ReplacementHex, SmallerPictureLeavesTheRestInTheBackground) {
  core::Surface box;
  // 16 x 4 element; an 8 x 2 black picture covers its top-left quarter.
  EXPECT_EQ(editor::replacementHex(solidImage(8, 2, qRgb(0, 0, 0)), 2, 4, box, core::kWhite),
            "FF00FF0000000000");
  EXPECT_EQ(box.width(), 16);
  EXPECT_EQ(box.height(), 4);
  // A dark background reads as black where the picture does not reach.
  EXPECT_EQ(editor::replacementHex(solidImage(8, 2, qRgb(255, 255, 255)), 2, 4, box, core::kBlack),
            "00FF00FFFFFFFFFF");
}

TEST(ReplacementHex, LargerPictureIsCutToTheElement) {
  QImage image(40, 10, QImage::Format_RGB32);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 40; ++x) {
      image.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  std::string bits;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) bits += (x + y) % 3 == 0 ? '1' : '0';
  }
  std::string expected;
  for (size_t i = 0; i < bits.size(); i += 8) {
    const int value = core::BinToInt(bits.substr(i, 8));
    expected += core::bytesToHex(std::string(1, static_cast<char>(value)));
  }
  core::Surface box;
  EXPECT_EQ(editor::replacementHex(image, 2, 4, box, core::kWhite), expected);
}

TEST(ReplacementHex, GreyThresholdAndRepaintedBox) {
  // Blue weighs most: the whole number red + 256 green + 65536 blue decides.
  const QRgb colours[8] = {qRgb(128, 128, 128), qRgb(127, 127, 127), qRgb(255, 255, 0),
                           qRgb(0, 0, 255),     qRgb(0, 0, 0),       qRgb(255, 255, 255),
                           qRgb(255, 255, 126), qRgb(0, 0, 128)};
  QImage image(8, 1, QImage::Format_RGB32);
  for (int x = 0; x < 8; ++x) image.setPixel(x, 0, colours[x]);
  core::Surface box;
  EXPECT_EQ(editor::replacementHex(image, 1, 1, box, core::kWhite), "6A");  // 01101010
  // The box now shows the picture as it will be stored.
  EXPECT_EQ(box.pixel(0, 0), core::kWhite);
  EXPECT_EQ(box.pixel(1, 0), core::kBlack);
  EXPECT_EQ(box.pixel(2, 0), core::kBlack);
  EXPECT_EQ(box.pixel(3, 0), core::kWhite);
}

TEST(ReplacementHex, UnreadableFileReencodesTheShownPicture) {
  std::string hex = noiseHex(2 * 6, 9);
  core::Surface box;
  ASSERT_TRUE(drew(editor::drawElementPicture(hex, 2, true, box)));
  const core::Result<QImage> notAPicture = core::loadPictureData(QByteArray("not a picture"));
  ASSERT_FALSE(notAPicture.ok());
  EXPECT_EQ(editor::replacementHex(QImage(), 2, 6, box, core::kWhite), hex);
}

TEST(ReplacementHex, SavedBitmapReadsBackToTheSameHex) {
  TempDir dir;
  std::string hex = noiseHex(3 * 9, 4);
  core::Surface box;
  ASSERT_TRUE(drew(editor::drawElementPicture(hex, 3, false, box)));
  const std::string path = dir.file("one.bmp");
  ASSERT_TRUE(core::saveBitmap(box, box.width(), box.height(), QString::fromStdString(path)).ok());
  const core::Result<QImage> loaded = core::loadPicture(QString::fromStdString(path));
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  core::Surface other(24, 9, core::kBlack);
  EXPECT_EQ(editor::replacementHex(*loaded, 3, 9, other, core::kWhite), hex);
}

// ---------------------------------------------------------------------------
// Saving the flash image

TEST(CompanionDetectFile, SmallestFreeNumber) {
  TempDir dir;
  const std::string save = dir.file("new.bin");
  EXPECT_EQ(editor::companionDetectFileName(save), save + "_1.txt");
  writeFile(save + "_1.txt", "");
  writeFile(save + "_3.txt", "");
  EXPECT_EQ(editor::companionDetectFileName(save), save + "_2.txt");
  writeFile(save + "_2.txt", "");
  EXPECT_EQ(editor::companionDetectFileName(save), save + "_4.txt");
  // A name that is taken but cannot be read is still taken.
  fs::remove(save + "_1.txt");
  ASSERT_EQ(::symlink("/nonexistent/target", (save + "_1.txt").c_str()), 0);
  EXPECT_EQ(editor::companionDetectFileName(save), save + "_4.txt");
}

// A fullflash with three pictures in it, and a detect file that knows them
// and one that is not there.
class SaveFlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flash = noiseBytes(64 * 1024, 1);
    flashPath = dir.file("flash.bin");
    writeFile(flashPath, flash);
    const std::string first = noiseHex(8, 2);
    parseInto(d, {{true, "Logos", "", 0},
                  {false, "first", first, 2},
                  {false, "at zero", noiseHex(4, 3), 1},
                  {false, "missing", noiseHex(6, 4), 3},
                  {true, "Icons", "", 0},
                  // Its first two bytes stand over the end of "first" and
                  // agree with it there.
                  {false, "overlapping", first.substr(12) + noiseHex(2, 5), 2}});
    markFound(d, 2, 0x1234);
    markFound(d, 3, 0);
    markNotFound(d, 4);
    markFound(d, 6, 0x123A);
  }

  // The fullflash with every found element's bytes written in tree order.
  std::string expectedImage() const {
    std::string image = flash;
    for (int pos : {2, 3, 6}) {
      const std::string bytes = core::hexToBytes(d.table.row(pos).strErkennung);
      const size_t offset =
          static_cast<size_t>(core::HexToLong(d.table.row(pos).strGefunden.substr(2)));
      image.replace(offset, bytes.size(), bytes);
    }
    return image;
  }

  TempDir dir;
  std::string flash;
  std::string flashPath;
  Detect d;
};

TEST_F(SaveFlashTest, CopyWithPicturesAndCompanion) {
  const std::string target = dir.file("new.bin");
  writeFile(target, std::string(100 * 1024, 'x'));  // an older, longer save is replaced
  RecordingStatus status;
  const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  ASSERT_TRUE(out.ok() && !out->nothingToSave) << out.status().message();
  EXPECT_EQ(readFile(target), expectedImage());
  EXPECT_EQ(readFile(flashPath), flash);
  EXPECT_EQ(out->companionPath, target + "_1.txt");
  EXPECT_EQ(readFile(out->companionPath),
            core::formatDetectFile(d.table, d.tree, core::DetectVariant::Editor));
  EXPECT_EQ(status.lines(),
            (std::vector<std::string>{"saving first...ok", "saving at zero...ok",
                                      "saving overlapping...ok", target + " saved."}));
  EXPECT_EQ(editor::savedMessage(target, out->companionPath).toStdString(),
            "Changes in " + target +
                " saved. Don't forget to run Grevlin's CRC Calculator.\r\n"
                "detect File for this File is " +
                target + "_1.txt");

  // Saving again writes a further companion; the first stays. ("first" is
  // left alone: inverted, it would no longer agree with "overlapping".)
  d.table.row(3).strErkennung = core::InvertHex(d.table.row(3).strErkennung);
  const editor::SaveResult again = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  ASSERT_TRUE(again.ok() && !again->nothingToSave) << again.status().message();
  EXPECT_EQ(again->companionPath, target + "_2.txt");
  EXPECT_EQ(readFile(target), expectedImage());
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"flash.bin", "new.bin", "new.bin_1.txt", "new.bin_2.txt"}));
}

TEST_F(SaveFlashTest, OntoTheFlashItself) {
  RecordingStatus status;
  const editor::SaveResult out = editor::saveFlash(flashPath, flashPath, d.table, d.tree, status);
  ASSERT_TRUE(out.ok() && !out->nothingToSave) << out.status().message();
  EXPECT_EQ(readFile(flashPath), expectedImage());
  EXPECT_EQ(out->companionPath, flashPath + "_1.txt");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "flash.bin_1.txt"}));
}

TEST_F(SaveFlashTest, NothingFoundCopiesTheFlashUnchanged) {
  for (int pos : {2, 3, 6}) d.tree.node(pos).picture = core::kPictureNotSearched;
  RecordingStatus status;
  const std::string target = dir.file("copy.bin");
  const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  ASSERT_TRUE(out.ok() && !out->nothingToSave) << out.status().message();
  EXPECT_EQ(readFile(target), flash);
  EXPECT_TRUE(fs::exists(target + "_1.txt"));
  EXPECT_EQ(status.line, target + " saved.");
}

TEST_F(SaveFlashTest, EmptyTreeWarnsAfterTheCopy) {
  Detect empty;
  RecordingStatus status;
  const std::string target = dir.file("copy.bin");
  const editor::SaveResult out =
      editor::saveFlash(flashPath, target, empty.table, empty.tree, status);
  EXPECT_TRUE(out.ok() && out->nothingToSave);
  EXPECT_EQ(status.line, "Warning: nothing to save.");
  EXPECT_EQ(readFile(target), flash);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "copy.bin"}));
}

TEST_F(SaveFlashTest, NeitherFileThere) {
  RecordingStatus status;
  const std::string target = dir.file("new.bin");
  const editor::SaveResult out =
      editor::saveFlash(dir.file("gone.bin"), target, d.table, d.tree, status);
  EXPECT_EQ(out.status().code(), core::StatusCode::NotFound);
  EXPECT_EQ(status.line, "Error: " + target + " doesn't exist.");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin"}));
}

// Every failed save: the old save file keeps its bytes, nothing else is left
// beside it, and the status line ends with "Error saving ".
class SaveFlashFailureTest : public SaveFlashTest {
 protected:
  void expectUntouched(const editor::SaveResult& out, const RecordingStatus& status,
                       const std::string& target, const std::string& oldBytes,
                       const std::set<std::string>& entries, const std::string& cause) {
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.status().code(), core::StatusCode::Error);
    EXPECT_NE(out.status().message().find(cause), std::string::npos) << out.status().message();
    EXPECT_EQ(status.line, "Error saving " + target);
    EXPECT_EQ(readFile(target), oldBytes);
    EXPECT_EQ(dir.entries(), entries);
  }
};

TEST_F(SaveFlashFailureTest, FullflashGone) {
  const std::string target = dir.file("old.bin");
  const std::string oldBytes = noiseBytes(5000, 7);
  writeFile(target, oldBytes);
  ASSERT_TRUE(fs::remove(flashPath));
  RecordingStatus status;
  const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  expectUntouched(out, status, target, oldBytes, {"old.bin"}, "No such file or directory");
  EXPECT_NE(out.status().message().find(flashPath), std::string::npos) << out.status().message();
}

TEST_F(SaveFlashFailureTest, ReadOnlyFolder) {
  const std::string target = dir.file("old.bin");
  const std::string oldBytes = noiseBytes(5000, 8);
  writeFile(target, oldBytes);
  fs::permissions(dir.folder(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  // Root writes into read-only folders: the save then runs as nobody.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    RecordingStatus status;
    const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
    const bool reported = !out.ok() && out.status().code() == core::StatusCode::Error &&
                          out.status().message().find("Permission denied") != std::string::npos &&
                          out.status().message().find(target) != std::string::npos &&
                          status.line == "Error saving " + target;
    ::_exit(reported ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  fs::permissions(dir.folder(), fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(readFile(target), oldBytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "old.bin"}));
}

TEST_F(SaveFlashFailureTest, WriteFailingPartWay) {
  const std::string target = dir.file("old.bin");
  const std::string oldBytes = noiseBytes(5000, 9);
  writeFile(target, oldBytes);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files may grow to 16 KiB only: the 64 KiB copy fails part way.
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {16 * 1024, 16 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    RecordingStatus status;
    const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
    const bool reported = !out.ok() && out.status().code() == core::StatusCode::Error &&
                          out.status().message().find("File too large") != std::string::npos &&
                          out.status().message().find(target) != std::string::npos &&
                          status.line == "Error saving " + target;
    ::_exit(reported ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(readFile(target), oldBytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "old.bin"}));
}

TEST_F(SaveFlashFailureTest, OffsetBeyond32Bits) {
  const std::string target = dir.file("old.bin");
  const std::string oldBytes = noiseBytes(5000, 10);
  writeFile(target, oldBytes);
  d.table.row(3).strGefunden = "0x80000000";
  EXPECT_THROW(editor::writtenElements(d.table, d.tree), core::MathError);
  RecordingStatus status;
  const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  ASSERT_FALSE(out.ok()) << "an offset beyond 32 bits was saved";
  EXPECT_EQ(out.status().code(), core::StatusCode::Overflow);
  // The status line stays as far as the save got.
  EXPECT_EQ(status.line, "saving at zero...");
  EXPECT_EQ(readFile(target), oldBytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "old.bin"}));
}

TEST_F(SaveFlashTest, WrittenElementsInTreeOrder) {
  const std::vector<editor::SaveElement> written = editor::writtenElements(d.table, d.tree);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].row, 2);
  EXPECT_EQ(written[0].label, "first");
  EXPECT_EQ(written[0].offset, 0x1234u);
  EXPECT_EQ(written[1].row, 3);
  EXPECT_EQ(written[1].offset, 0u);
  EXPECT_EQ(written[2].row, 6);
  EXPECT_EQ(written[2].hex, d.table.row(6).strErkennung);
}

// A fullflash holding picture P at 0x100 and Q at 0x400, and a detect file
// that lists P twice ("A" and "B", found at the same offset) and Q as "C".
class SaveRuleTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kP = 0x100;
  static constexpr uint64_t kQ = 0x400;
  void SetUp() override {
    flash = noiseBytes(8192, 41);
    p = noiseBytes(8, 42);
    q = noiseBytes(4, 43);
    flash.replace(kP, p.size(), p);
    flash.replace(kQ, q.size(), q);
    flashPath = dir.file("flash.bin");
    writeFile(flashPath, flash);
    records = {{true, "Logos", "", 0},
               {false, "A", core::bytesToHex(p), 2},
               {false, "B", core::bytesToHex(p), 2},
               {false, "C", core::bytesToHex(q), 1}};
    parseInto(d, records);
    markFound(d, 2, kP);
    markFound(d, 3, kP);
    markFound(d, 4, kQ);
  }
  static std::string invertedBytes(const std::string& bytes) {
    std::string hex = core::bytesToHex(bytes);
    return core::hexToBytes(core::InvertHex(hex));
  }
  void setPicture(int row, const std::string& bytes) {
    d.table.row(row).strErkennung = core::bytesToHex(bytes);
  }
  std::string with(std::string image, uint64_t offset, const std::string& bytes) const {
    return image.replace(offset, bytes.size(), bytes);
  }

  TempDir dir;
  std::string flash, p, q, flashPath;
  std::vector<Record> records;
  Detect d;
};

TEST_F(SaveRuleTest, UnchangedCopiesNeverUndoAChange) {
  const std::string inverted = invertedBytes(p);
  struct Case {
    const char* name;
    bool changeA, changeB;
  };
  for (const Case& c :
       {Case{"first entry changed", true, false}, Case{"second entry changed", false, true},
        Case{"both changed alike", true, true}}) {
    SCOPED_TRACE(c.name);
    setPicture(2, c.changeA ? inverted : p);
    setPicture(3, c.changeB ? inverted : p);
    const std::string target = dir.file(std::string(c.name) + ".bin");
    RecordingStatus status;
    const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
    ASSERT_TRUE(out.ok() && !out->nothingToSave) << out.status().message();
    EXPECT_EQ(readFile(target), with(flash, kP, inverted));
    EXPECT_EQ(status.line, target + " saved.");
  }
}

TEST_F(SaveRuleTest, ChangesThatDisagreeAreRefusedWithNothingWritten) {
  // "A" is inverted, "B" at the same offset gets other bytes of its own.
  setPicture(2, invertedBytes(p));
  std::string other = p;
  other[7] = static_cast<char>(other[7] ^ 0x01);  // only the last byte differs
  setPicture(3, other);
  const std::string target = dir.file("old.bin");
  const std::string oldBytes = noiseBytes(100, 44);
  writeFile(target, oldBytes);
  RecordingStatus status;
  const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.status().code(), core::StatusCode::Error);
  EXPECT_EQ(out.status().message(),
            "the pictures \"A\" at 0x100 and \"B\" at 0x100 were changed "
            "differently where they overlap; nothing was written");
  EXPECT_EQ(status.line, "Error saving " + target);
  EXPECT_EQ(readFile(target), oldBytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "old.bin"}));

  // Pieces that only touch are no conflict.
  setPicture(3, p);
  markFound(d, 4, kP + 8);
  setPicture(4, std::string(4, '\x55'));
  const editor::SaveResult touching = editor::saveFlash(flashPath, target, d.table, d.tree, status);
  EXPECT_TRUE(touching.ok() && !touching->nothingToSave) << touching.status().message();
}

TEST_F(SaveRuleTest, ImportOnTheCommandLineKeepsTheSameRule) {
  const std::string detectPath = dir.file("detect.txt");
  writeFile(detectPath, detectText(records));
  const std::string folder = dir.file("pics");
  fs::create_directory(folder);
  // 2.bmp: "A" all black; "B" (3.bmp) is missing and keeps its picture.
  core::Surface black(16, 4, core::kBlack);
  ASSERT_TRUE(core::saveBitmap(black, 16, 4, QString::fromStdString(folder + "/2.bmp")).ok());
  const std::string outPath = dir.file("out.bin");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(runWithArgs({"import", flashPath, detectPath, folder, outPath}), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(outPath), with(flash, kP, std::string(8, '\xFF')));

  // Both entries given other pictures: refused, exit 1, nothing written.
  core::Surface white(16, 4, core::kWhite);
  ASSERT_TRUE(core::saveBitmap(white, 16, 4, QString::fromStdString(folder + "/3.bmp")).ok());
  const std::string refusedPath = dir.file("refused.bin");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(runWithArgs({"import", flashPath, detectPath, folder, refusedPath}), 1);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("\"A\" at 0x100 and \"B\" at 0x100"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(refusedPath));
  EXPECT_FALSE(fs::exists(refusedPath + "_1.txt"));
}

TEST_F(SaveRuleTest, PatchInPlaceOnlyIntoASaveOfThisFullflash) {
  const std::string inverted = invertedBytes(q);
  setPicture(4, inverted);  // "C" changed; "A" and "B" as in the fullflash
  const std::string expected = with(flash, kQ, inverted);
  struct Case {
    const char* name;
    std::string earlier;  // the save file before
    std::string why;      // empty: patched
  };
  const Case cases[] = {
      // An earlier save with "A" changed then: "A" is back as the fullflash has it.
      {"earlier save", with(flash, kP, std::string(8, '\x11')), ""},
      {"the fullflash's own bytes", flash, ""},
      {"other size", flash + "x", ": it has 8193 bytes, the fullflash 8192."},
      {"other bytes outside the pictures", with(flash, 0x1FFF, "\x7E"),
       ": the two differ at 0x1FFF, outside the pictures."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.file(std::string(c.name) + ".bin");
    writeFile(target, c.earlier);
    ASSERT_NE(c.earlier, expected);
    RecordingStatus status;
    const editor::SaveResult out = editor::saveFlash(flashPath, target, d.table, d.tree, status,
                                                     std::nullopt, editor::SaveMode::PatchInPlace);
    if (c.why.empty()) {
      ASSERT_TRUE(out.ok() && !out->nothingToSave) << out.status().message();
      EXPECT_EQ(readFile(target), expected);
      EXPECT_TRUE(fs::exists(target + "_1.txt"));
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.status().code(), core::StatusCode::Refused);
      EXPECT_EQ(out.status().message(),
                target + " was not saved from the opened fullflash " + flashPath + c.why);
      EXPECT_EQ(readFile(target), c.earlier);
      EXPECT_FALSE(fs::exists(target + "_1.txt"));
    }
  }
  // A save file that is gone is missing, not a copy made anew.
  RecordingStatus status;
  const std::string gone = dir.file("gone.bin");
  EXPECT_EQ(editor::saveFlash(flashPath, gone, d.table, d.tree, status, std::nullopt,
                              editor::SaveMode::PatchInPlace)
                .status()
                .code(),
            core::StatusCode::NotFound);
  EXPECT_FALSE(fs::exists(gone));
}

TEST(SaveNames, OpenedFullflashBySameNameOrSameFile) {
  TempDir dir;
  const std::string flash = dir.file("flash.bin");
  writeFile(flash, "flash");
  writeFile(dir.file("other.bin"), "flash");
  ASSERT_EQ(::symlink(flash.c_str(), dir.file("link.bin").c_str()), 0);
  ASSERT_EQ(::link(flash.c_str(), dir.file("hard.bin").c_str()), 0);
  fs::create_directory(dir.file("sub"));
  struct Case {
    std::string path;
    bool same;
  };
  for (const Case& c :
       {Case{flash, true}, Case{dir.path() + "/./flash.bin", true},
        Case{dir.file("sub") + "/../flash.bin", true}, Case{dir.file("FLASH.BIN"), true},
        Case{dir.file("link.bin"), true}, Case{dir.file("hard.bin"), true},
        Case{dir.file("other.bin"), false}, Case{dir.file("new.bin"), false}, Case{"", false}}) {
    EXPECT_EQ(core::sameFile(c.path, flash), c.same) << c.path;
  }
}

TEST(SaveNames, FreshNamesBesideTheFullflash) {
  TempDir dir;
  EXPECT_EQ(editor::freshSaveName(dir.file("flash.bin")), dir.file("flash_patched.bin"));
  writeFile(dir.file("flash_patched.bin"), "");
  EXPECT_EQ(editor::freshSaveName(dir.file("flash.bin")), dir.file("flash_patched_2.bin"));
  writeFile(dir.file("flash_patched_2.bin"), "");
  EXPECT_EQ(editor::freshSaveName(dir.file("flash.bin")), dir.file("flash_patched_3.bin"));
  EXPECT_EQ(editor::freshSaveName(dir.file("backup")), dir.file("backup_patched"));
  EXPECT_EQ(editor::freshSaveName(dir.file(".ff")), dir.file(".ff_patched"));
  EXPECT_EQ(editor::freshName(dir.folder(), "Logo", ".bmp"), dir.file("Logo.bmp"));

  EXPECT_EQ(editor::pictureFileStem("Start logo", 7), "Start logo");
  EXPECT_EQ(editor::pictureFileStem("a/b\\c:d*e?", 7), "a_b_c_d_e_");
  EXPECT_EQ(editor::pictureFileStem("..", 7), "7");
  EXPECT_EQ(editor::pictureFileStem("  ", 12), "12");
}

// ---------------------------------------------------------------------------
// Save All and Load All

class BatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    detectPath = dir.file("pictures.txt");
    records = {{true, "Logos", "", 0},
               {false, "found", noiseHex(2 * 5, 11), 2},
               {false, "not found", noiseHex(3 * 4, 12), 3},
               {false, "not searched", noiseHex(1 * 8, 13), 1},
               {true, "Icons", "", 0},
               {false, "found too", noiseHex(13 * 3, 14), 13}};
    writeFile(detectPath, detectText(records));
    parseInto(d, records);
    markFound(d, 2, 0x10);
    markNotFound(d, 3);
    markFound(d, 6, 0x40);
    out = dir.file("out") + "/";
    fs::create_directory(out);
  }

  TempDir dir;
  std::string detectPath;
  std::vector<Record> records;
  Detect d;
  std::string out;
};

TEST_P(BatchTest, SaveAllThenLoadAllGivesTheSameHex) {
  core::Surface box;
  RecordingStatus status;
  const core::Status saved =
      editor::saveAll(out, detectPath, d.table, d.tree, GetParam(), box, status, status.progress());
  ASSERT_TRUE(saved.ok()) << saved.message();
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"2.bmp", "3.bmp", "6.bmp", "erkennfile.txt"}));
  EXPECT_EQ(readFile(out + "erkennfile.txt"), readFile(detectPath));
  EXPECT_EQ(status.progressMax, 7);
  std::vector<std::string> expectedLines;
  for (int n = 1; n <= 6; ++n)
    expectedLines.push_back("saving " + out + std::to_string(n) + ".bmp...ok");
  EXPECT_EQ(status.lines(), expectedLines);
  const core::Result<QImage> six = core::loadPicture(QString::fromStdString(out + "6.bmp"));
  EXPECT_EQ(six ? six->width() : 0, 104);
  EXPECT_EQ(six ? six->height() : 0, 3);

  // Load into a table whose pictures were all inverted: the exported ones come
  // back, the one without a file keeps its inverted bytes.
  Detect fresh;
  parseInto(fresh, records);
  for (int pos : {2, 3, 4, 6}) {
    fresh.table.row(pos).strErkennung = core::InvertHex(fresh.table.row(pos).strErkennung);
  }
  RecordingStatus loading;
  const editor::LoadAllReport loaded = editor::loadAll(out, fresh.table, fresh.tree, box, loading);
  ASSERT_FALSE(loaded.cancelled);
  EXPECT_EQ(loaded.loaded, 3);
  ASSERT_EQ(loaded.items.size(), 4u);
  EXPECT_EQ(loaded.items[2].node, 4);
  EXPECT_TRUE(isNot(loaded.items[2], core::StatusCode::NotFound));
  EXPECT_EQ(loaded.items[2].path, out + "4.bmp");
  EXPECT_TRUE(loaded.items[3].status.ok());
  EXPECT_EQ(editor::loadAllSummary(loaded), "Load All: 3 of 4 pictures loaded, 1 missing");
  for (int pos : {2, 3, 6}) {
    EXPECT_EQ(fresh.table.row(pos).strErkennung, d.table.row(pos).strErkennung) << pos;
  }
  std::string inverted = d.table.row(4).strErkennung;
  EXPECT_EQ(fresh.table.row(4).strErkennung, core::InvertHex(inverted));
  EXPECT_EQ(loading.lines(), (std::vector<std::string>{
                                 "loading " + out + "2.bmp...ok", "loading " + out + "3.bmp...ok",
                                 "loading " + out + "4.bmp...error, file not found.",
                                 "loading " + out + "6.bmp...ok"}));
}

INSTANTIATE_TEST_SUITE_P(DrawingMethods, BatchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                           return c.param ? "Fast" : "Slow";
                         });

TEST_F(BatchTest, NothingSearchedWritesOnlyTheDetectFileCopy) {
  Detect unsearched;
  parseInto(unsearched, records);
  core::Surface box;
  RecordingStatus status;
  ASSERT_TRUE(
      editor::saveAll(out, detectPath, unsearched.table, unsearched.tree, true, box, status).ok());
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"erkennfile.txt"}));
}

TEST_F(BatchTest, WrongSizeIsRefused) {
  const std::string before2 = d.table.row(2).strErkennung;
  const std::string before3 = d.table.row(3).strErkennung;
  const std::string before4 = d.table.row(4).strErkennung;
  // Element 2 is 16 x 5, element 3 is 24 x 4, element 4 is 8 x 8.
  core::Surface wrongHeight(16, 6, core::kBlack), wrongWidth(20, 4, core::kBlack),
      right(8, 8, core::kBlack);
  ASSERT_TRUE(core::saveBitmap(wrongHeight, 16, 6, QString::fromStdString(out + "2.bmp")).ok());
  ASSERT_TRUE(core::saveBitmap(wrongWidth, 20, 4, QString::fromStdString(out + "3.bmp")).ok());
  ASSERT_TRUE(core::saveBitmap(right, 8, 8, QString::fromStdString(out + "4.bmp")).ok());
  core::Surface box;
  RecordingStatus status;
  const editor::LoadAllReport loaded = editor::loadAll(out, d.table, d.tree, box, status);
  ASSERT_FALSE(loaded.cancelled);
  EXPECT_EQ(loaded.loaded, 1);
  ASSERT_EQ(loaded.items.size(), 4u);
  EXPECT_TRUE(isNot(loaded.items[0], core::StatusCode::Refused));
  EXPECT_EQ(loaded.items[0].status.message(),
            "wrong size: the bitmap is 16 x 6 pixels, the picture 16 x 5");
  EXPECT_EQ(loaded.items[1].status.message(),
            "wrong size: the bitmap is 20 x 4 pixels, the picture 24 x 4");
  EXPECT_EQ(d.table.row(2).strErkennung, before2);
  EXPECT_EQ(d.table.row(3).strErkennung, before3);
  EXPECT_NE(d.table.row(4).strErkennung, before4);
  EXPECT_EQ(d.table.row(4).strErkennung, std::string(16, 'F'));
  const std::vector<std::string> lines = status.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "loading " + out + "2.bmp...error, wrong size.");
  EXPECT_EQ(lines[1], "loading " + out + "3.bmp...error, wrong size.");
  EXPECT_EQ(lines[2], "loading " + out + "4.bmp...ok");
}

// Every file that is there but cannot be taken is refused with its reason,
// and the elements after it are still loaded.
TEST_F(BatchTest, PresentButUnusableFilesAreRefusedWithTheReason) {
  ASSERT_EQ(::mkfifo((out + "2.bmp").c_str(), 0600), 0);
  fs::create_directory(out + "3.bmp");
  writeFile(out + "4.bmp", "BM this is no bitmap");
  core::Surface black(104, 3, core::kBlack);
  ASSERT_TRUE(core::saveBitmap(black, 104, 3, QString::fromStdString(out + "6.bmp")).ok());
  const std::string before2 = d.table.row(2).strErkennung;
  const std::string before3 = d.table.row(3).strErkennung;
  const std::string before4 = d.table.row(4).strErkennung;
  core::Surface box;
  RecordingStatus status;
  ::alarm(30);  // a load that waited for the FIFO's writer would hang the test
  const editor::LoadAllReport loaded = editor::loadAll(out, d.table, d.tree, box, status);
  ::alarm(0);
  ASSERT_FALSE(loaded.cancelled);
  EXPECT_EQ(loaded.loaded, 1);
  EXPECT_EQ(d.table.row(2).strErkennung, before2);
  EXPECT_EQ(d.table.row(3).strErkennung, before3);
  EXPECT_EQ(d.table.row(4).strErkennung, before4);
  EXPECT_EQ(d.table.row(6).strErkennung, std::string(78, 'F'));

  const std::vector<std::string> lines = status.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "loading " + out + "2.bmp...error, not a regular file.");
  EXPECT_EQ(lines[1], "loading " + out + "3.bmp...error, is a directory.");
  EXPECT_EQ(lines[2].rfind("loading " + out + "4.bmp...error, ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[2].find("file not found"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "loading " + out + "6.bmp...ok");

  ASSERT_EQ(loaded.items.size(), 4u);
  EXPECT_EQ(loaded.count(core::StatusCode::Refused), 3);
  EXPECT_EQ(loaded.items[0].status.message(), "not a regular file");
  EXPECT_EQ(loaded.items[1].status.message(), "Is a directory");
  EXPECT_FALSE(loaded.items[2].status.message().empty());
  EXPECT_EQ(editor::loadAllSummary(loaded), "Load All: 1 of 4 pictures loaded, 3 refused");
  const std::vector<std::string> listed = editor::notLoadedLines(loaded, 10);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], "found (2.bmp): not a regular file");
  EXPECT_EQ(listed[1], "not found (3.bmp): Is a directory");
  EXPECT_EQ(listed[2], "not searched (4.bmp): " + loaded.items[2].status.message());
}

TEST(Batch, NotLoadedListIsCapped) {
  editor::LoadAllReport result;
  for (int n = 1; n <= 30; ++n) {
    editor::LoadAllItem item;
    item.node = n;
    item.label = "e" + std::to_string(n);
    item.path = "/pics/" + std::to_string(n) + ".bmp";
    if (n % 3 == 0) {
      ++result.loaded;
    } else {
      item.status = core::Status::Error("file not found", core::StatusCode::NotFound);
    }
    result.items.push_back(item);
  }
  EXPECT_EQ(editor::loadAllSummary(result), "Load All: 10 of 30 pictures loaded, 20 missing");
  const std::vector<std::string> lines = editor::notLoadedLines(result, 5);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"e1 (1.bmp): file not found", "e2 (2.bmp): file not found",
                                      "e4 (4.bmp): file not found", "e5 (5.bmp): file not found",
                                      "... and 16 more"}));
  // Exactly as many as fit: no "more" line.
  EXPECT_EQ(editor::notLoadedLines(result, 20).size(), 20u);
  EXPECT_EQ(editor::notLoadedLines(result, 20).back(), "e29 (29.bmp): file not found");

  editor::LoadAllReport one;
  one.items.push_back({2, "a", "/p/2.bmp", core::Status::Ok()});
  one.loaded = 1;
  EXPECT_EQ(editor::loadAllSummary(one), "Load All: 1 of 1 picture loaded");
  EXPECT_TRUE(editor::notLoadedLines(one, 5).empty());
}

TEST_F(BatchTest, SaveAllErrorsNameTheFile) {
  core::Surface box;
  RecordingStatus status;
  // No detect file to copy: the bitmaps are written, the copy fails.
  const core::Status noDetect =
      editor::saveAll(out, dir.file("gone.txt"), d.table, d.tree, true, box, status);
  EXPECT_FALSE(noDetect.ok());
  EXPECT_NE(noDetect.message().find("gone.txt"), std::string::npos) << noDetect.message();
  EXPECT_TRUE(fs::exists(out + "6.bmp"));
  EXPECT_FALSE(fs::exists(out + "erkennfile.txt"));

  const core::Status noFolder =
      editor::saveAll(dir.file("nowhere") + "/", detectPath, d.table, d.tree, true, box, status);
  EXPECT_FALSE(noFolder.ok());
  EXPECT_NE(noFolder.message().find("nowhere/2.bmp"), std::string::npos) << noFolder.message();
}

TEST(Batch, EmptyTreeDoesNothing) {
  TempDir dir;
  Detect empty;
  core::Surface box(3, 3, core::kBlack);
  RecordingStatus status;
  EXPECT_TRUE(
      editor::saveAll(dir.folder(), dir.file("x.txt"), empty.table, empty.tree, true, box, status)
          .ok());
  const editor::LoadAllReport loaded =
      editor::loadAll(dir.folder(), empty.table, empty.tree, box, status);
  EXPECT_TRUE(loaded.items.empty());
  EXPECT_EQ(loaded.loaded, 0);
  EXPECT_TRUE(status.calls.empty());
  EXPECT_TRUE(dir.entries().empty());
}

// ---------------------------------------------------------------------------
// The command line's export and import

int runWith(int (*job)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return job(static_cast<int>(args.size()), argv.data());
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(CommandLine, ExportEditImportChangesExactlyThatPicture) {
  TempDir dir;
  std::string flash = noiseBytes(20000, 21);
  const std::string a = noiseHex(2 * 6, 22);  // 16 x 6 at 0x123
  const std::string b = noiseHex(1 * 4, 23);  // 8 x 4 at 0x1386, across a 5000-byte chunk end
  flash.replace(0x123, 12, core::hexToBytes(a));
  flash.replace(0x1386, 4, core::hexToBytes(b));
  const std::string flashPath = dir.file("flash.bin");
  writeFile(flashPath, flash);
  const std::string detectPath = dir.file("detect.txt");
  writeFile(detectPath, detectText({{true, "Logos", "", 0},
                                    {false, "a", a, 2},
                                    {false, "b", b, 1},
                                    {false, "absent", noiseHex(4, 24), 2}}));
  const std::string folder = dir.file("pics");

  // The status texts are progress: standard error.
  testing::internal::CaptureStderr();
  ASSERT_EQ(runWith(cli::runExport, {"export", flashPath, detectPath, folder}), 0);
  const std::vector<std::string> exported = splitLines(testing::internal::GetCapturedStderr());
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(exported.back(), "saving " + folder + "/4.bmp...ok");
  EXPECT_NE(std::find(exported.begin(), exported.end(), "searching elements...ok (2/3)"),
            exported.end());
  for (const char* name : {"2.bmp", "3.bmp", "4.bmp", "erkennfile.txt"}) {
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
  }

  // Paint one pixel of picture a black: x = 9, y = 2 is byte 2 * 2 + 1, bit 6.
  const QString aPath = QString::fromStdString(folder + "/2.bmp");
  core::Result<QImage> pic = core::loadPicture(aPath);
  ASSERT_TRUE(pic.ok()) << pic.status().message();
  const bool wasBlack = qRed(pic->pixel(9, 2)) == 0;
  core::Surface edited;
  edited.setImage(*pic);
  edited.setPixelV(9, 2, wasBlack ? core::kWhite : core::kBlack);
  ASSERT_TRUE(core::saveBitmap(edited, 16, 6, aPath).ok());
  fs::remove(folder + "/4.bmp");

  const std::string outPath = dir.file("out.bin");
  writeFile(outPath, "an older file");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(runWith(cli::runImport, {"import", "--force", flashPath, detectPath, folder, outPath}),
            0);
  const std::vector<std::string> progress = splitLines(testing::internal::GetCapturedStderr());
  const std::vector<std::string> imported = splitLines(testing::internal::GetCapturedStdout());
  for (const std::string& line : std::vector<std::string>{
           "loading " + folder + "/2.bmp...ok", "loading " + folder + "/3.bmp...ok",
           "loading " + folder + "/4.bmp...error, file not found.", "saving a...ok",
           "saving b...ok", outPath + " saved."}) {
    EXPECT_NE(std::find(progress.begin(), progress.end(), line), progress.end()) << line;
  }
  // The result alone on standard output.
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.front().rfind("Changes in " + outPath + " saved.", 0), 0u) << imported.front();
  EXPECT_EQ(std::find(imported.begin(), imported.end(), "saving a...ok"), imported.end());

  const std::string result = readFile(outPath);
  ASSERT_EQ(result.size(), flash.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < flash.size(); ++i) {
    if (result[i] != flash[i]) differing.push_back(i);
  }
  ASSERT_EQ(differing, std::vector<size_t>{0x123 + 5});
  EXPECT_EQ(static_cast<uint8_t>(result[0x128]) ^ static_cast<uint8_t>(flash[0x128]), 0x40);
  EXPECT_EQ(readFile(flashPath), flash);
  EXPECT_TRUE(fs::exists(outPath + "_1.txt"));
}

TEST(CommandLine, UsageAndFailures) {
  TempDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runWith(cli::runExport, {"export", "only-one"}), 2);
  EXPECT_EQ(runWith(cli::runImport, {"import", "a", "b", "c"}), 2);
  testing::internal::GetCapturedStderr();

  const std::string flashPath = dir.file("flash.bin");
  const std::string a = noiseHex(4, 31);
  std::string flash = noiseBytes(9000, 30);
  flash.replace(100, 4, core::hexToBytes(a));
  writeFile(flashPath, flash);
  const std::string detectPath = dir.file("detect.txt");
  writeFile(detectPath, detectText({{true, "g", "", 0}, {false, "a", a, 2}}));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The save goes into a folder that does not exist: exit 1, nothing written.
  const std::string outPath = dir.file("missing") + "/out.bin";
  EXPECT_EQ(runWith(cli::runImport, {"import", flashPath, detectPath, dir.folder(), outPath}), 1);
  EXPECT_EQ(runWith(cli::runExport, {"export", dir.file("gone.bin"), detectPath, dir.folder()}), 1);
  EXPECT_EQ(runWith(cli::runImport,
                    {"import", flashPath, detectPath, dir.file("nopics"), dir.file("never.bin")}),
            1);
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(errors.find("sorvane-cli: " + outPath), std::string::npos) << errors;
  EXPECT_NE(errors.find("sorvane-cli: " + dir.file("gone.bin") + ": No such file or directory"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("sorvane-cli: " + dir.file("nopics") + ": No such file or directory"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Error saving " + outPath), std::string::npos) << errors;
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(fs::exists(dir.file("missing")));
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"flash.bin", "detect.txt"}));
}

}  // namespace
