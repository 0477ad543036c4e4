// Detect files far larger than any real one, and a picture of ten million
// hex digits taken through everything the editor does with a picture: read,
// trim, search, draw.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/detectfile.h"
#include "core/elementsearch.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "editor/editorlogic.h"
#include "imaging/raster.h"
#include "imaging/surface.h"
#include "testing/hostile_support.h"

namespace {

using hostile::kMiB;

// Prints how long one step of a job took, from inside the child.
class StepClock {
 public:
  // Timing starts at construction, through the initialiser of last_, so the first step() also
  // covers the time spent preparing its input.
  explicit StepClock(std::string job) : job_(std::move(job)) {}
  // Prints the time since the previous step() and starts the next span. The clock is read once,
  // before printing, so the spans join without gaps and the time to print counts toward the next
  // one.
  void step(const char* what) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("[ figures  ]   %s, %s: %.3f s\n", job_.c_str(), what,
                std::chrono::duration<double>(now - last_).count());
    // Flushed at once, so a step that finished is still reported if a later one ends the process.
    std::fflush(stdout);
    last_ = now;
  }

 private:
  std::string job_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// One line of a detect file: the field in double quotes, then CR LF. Quotes inside the field are
// not escaped, so callers must pass text without any.
std::string quoted(const std::string& field) { return "\"" + field + "\"\r\n"; }

// An element record is three quoted lines: the label in braces, the picture's hex digits, and the
// bytes per row. element("after", "ABCD", 2) gives "{after}", "ABCD" and "2", a picture of one
// row.
std::string element(const std::string& label, const std::string& hex, int width) {
  return quoted("{" + label + "}") + quoted(hex) + quoted(std::to_string(width));
}

class HugeDetect : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without its scratch
  // folder.
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }
  hostile::ScratchDir dir_;
};

TEST_F(HugeDetect, HundredMiBFileWithATenMiBLineIsReadByBothPrograms) {
  const std::string path = dir_.file("huge-erkennfile.txt");
  // 5 MiB is 327,680 whole rows of 16 bytes, so the editor's trimming to whole rows takes nothing
  // off and both variants must return the same digits.
  const std::string hugeHex = core::bytesToHex(hostile::noise(5 * kMiB, 11));  // 10 MiB of digits
  {
    // Comment lines (neither "[" nor "{") around the records, 1 KiB each.
    const std::string comment = "; " + std::string(1020, 'c') + "\r\n";
    // The group line is a record of its own and becomes row 1; the elements follow as rows 2 and
    // 3. The enclosing block frees this 100 MiB string before the first child is started.
    std::string file = quoted("[big]");
    while (file.size() < 45 * kMiB) file += comment;
    file += element("ten MiB", hugeHex, 16);
    while (file.size() < 100 * kMiB - 64) file += comment;
    file += element("after", "ABCD", 2);
    ASSERT_GE(file.size(), 100 * kMiB - 64);
    ASSERT_TRUE(hostile::writeFile(path, file));
  }
  for (const core::DetectVariant variant :
       {core::DetectVariant::Editor, core::DetectVariant::SearchProgram}) {
    const bool editor = variant == core::DetectVariant::Editor;
    // The job returns an empty string when everything held and otherwise says what went wrong.
    // gtest's fatal assertions need a function returning void, so they cannot be used inside it.
    const hostile::ChildReport report = hostile::runInChild(
        [&]() -> std::string {
          core::ElementTable table;
          core::NodeTree tree;
          const core::Status read = core::readDetectFile(path, variant, table, tree);
          if (!read.ok()) return "not read: " + read.message();
          if (table.intRowCount != 3 || tree.count() != 3) return "not three records";
          // Compared in full, since a size check alone would not notice digits altered or moved
          // inside the long line.
          if (table.row(2).strErkennung != hugeHex) return "the long line changed";
          if (table.row(3).strErkennung != "ABCD" || table.row(3).intZeilenumbruch != 2)
            return "the record after the long line is wrong";
          if (tree.node(3).text != "after") return "label after the long line is wrong";
          return "";
        },
        hostile::Limit::Data, 256);
    hostile::printFigures(
        std::string("100 MiB detect file, ") + (editor ? "editor" : "search program"), report);
    EXPECT_TRUE(report.passed()) << report.describe();
  }
}

TEST_F(HugeDetect, DetectFileOverOneGiBIsRefusedUnreadAndKeepsTheLoadedOne) {
  // Sparse: 1 GiB and one byte of zeros, after a valid start.
  const std::string path = dir_.file("too-big.txt");
  ASSERT_TRUE(hostile::writeFile(path, quoted("[g]") + element("e", "AB", 1)));
  // Growing a file with truncate adds a hole that reads as zeros, so the size is reached without
  // writing a gigabyte.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(1024 * kMiB + 1)), 0);
  // The limit of 64 MiB is far below the file's size: reading the contents into memory before
  // checking the size would fail here instead of giving the expected message.
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        core::ElementTable table;
        core::NodeTree tree;
        // Loads one record first, so that the check at the end can tell a table left alone from
        // one that was emptied.
        if (!core::parseDetectFile(quoted("[kept]"), core::DetectVariant::Editor, table, tree).ok())
          return "the first file not read";
        const core::Status read =
            core::readDetectFile(path, core::DetectVariant::Editor, table, tree);
        // A file that cannot be opened is a different failure from one that is opened and then
        // refused; only the second is accepted here.
        if (read.ok() || core::notOpened(read)) return "not reported as a read error";
        if (read.message() != "cannot read the file: the file is larger than 1 GiB")
          return "message '" + read.message() + "'";
        if (tree.count() != 1 || tree.node(1).text != "kept") return "the loaded file was dropped";
        return "";
      },
      hostile::Limit::Data, 64);
  hostile::printFigures("detect file of 1 GiB + 1 byte", report);
  EXPECT_TRUE(report.passed()) << report.describe();
}

TEST_F(HugeDetect, TenMillionDigitPictureIsReadTrimmedSearchedAndRefusedForDrawing) {
  const std::string flash = dir_.file("fullflash.bin");
  const std::string picture = hostile::noise(5000000, 12);  // 10,000,000 digits, 312,500 rows of 16
  // Three bytes below 1 MiB, so the picture begins in one 1 MiB piece of the multi search and runs
  // on through the following ones. It ends at byte 6,048,573, inside the 6 MiB image.
  constexpr uint64_t kAt = 0xFFFFD;
  {
    std::string image(6291456, '\xFF');
    image.replace(kAt, picture.size(), picture);
    ASSERT_TRUE(hostile::writeFile(flash, image));
  }
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        StepClock clock("10 million digits");
        // An odd digit too many: the editor drops it, the search program keeps it.
        const std::string hex = core::bytesToHex(picture) + "7";
        // 10,000,001 digits: at 32 digits a row that is 312,500 rows and one digit left over.
        const std::string detect = quoted("[g]") + element("big", hex, 16);
        core::ElementTable table;
        core::NodeTree tree;
        core::Status read =
            core::parseDetectFile(detect, core::DetectVariant::SearchProgram, table, tree);
        if (!read.ok() || table.row(2).strErkennung != hex)
          return "search program: " + read.message();
        // The same tables are filled again, and the element must be back in row 2. The searches
        // and drawings below depend on this order, as they use the trimmed digits.
        read = core::parseDetectFile(detect, core::DetectVariant::Editor, table, tree);
        if (!read.ok()) return "editor: " + read.message();
        if (table.row(2).strErkennung.size() != 10000000) return "not trimmed to whole rows";
        clock.step("read and trimmed");

        const std::string where = core::hexOffset(kAt);
        core::TextStatusLine status;
        if (!core::MultiSearchElements(table, tree, flash, status)) return "multi search failed";
        if (table.row(2).strGefunden != where) return "multi search: " + table.row(2).strGefunden;
        clock.step("MultiSearchElements");
        // Overwrites the multi search's answer; otherwise a single search that stored nothing
        // would still pass the next comparison.
        table.row(2).strGefunden = "not searched yet";
        if (!core::SearchElements(table, tree, flash, false, status)) return "single search failed";
        if (table.row(2).strGefunden != where) return "single search: " + table.row(2).strGefunden;
        clock.step("SearchElements");

        // 128 x 312,500 pixels is beyond what a picture may have, both ways.
        for (const bool fast : {true, false}) {
          // A small box of known size: if it were resized before the picture is refused, its width
          // would no longer be 5.
          core::Surface picSave(5, 5);
          const editor::DrawResult drawn =
              editor::drawElementPicture(table.row(2).strErkennung, 16, fast, picSave);
          if (drawn.ok() || drawn.status().message() != "picture too large (128 x 312500 pixels)")
            return "drawn: '" + drawn.status().message() + "'";
          if (picSave.width() != 5) return "the box was changed by a refused picture";
        }
        clock.step("refused by the preview");

        // DrawPatternFast itself: 312,500 rows of 16 bytes make a raster of
        // 5 MB, drawn and clipped to the box; one byte per row of 20 million
        // bytes would take 80 MB and is refused.
        core::Surface box(128, 4);
        // A copy, because DrawPatternFast trims the string it is given, as the narrow picture
        // below shows.
        std::string rows16 = table.row(2).strErkennung;
        if (core::Status s = core::DrawPatternFast(rows16, 16, box); !s.ok())
          return "fast drawing: " + s.message();
        for (int x = 0; x < 128; ++x) {
          // The highest bit of a byte is its leftmost pixel and a set bit is black: x = 9 is bit 6
          // of byte 1. The 128 pixels cover the 16 bytes of the first row.
          const bool black = (static_cast<uint8_t>(picture[x / 8]) >> (7 - x % 8)) & 1;
          if (box.pixel(x, 0) != (black ? core::kBlack : core::kWhite)) return "wrong pixels";
        }
        clock.step("DrawPatternFast of 5 MB");
        // At one byte per row this is 20,000,000 rows. The 80,000,000 bytes in the message come to
        // 4 bytes for each, while rows of 16 bytes take no more than their own size.
        std::string narrow = core::bytesToHex(hostile::noise(20000000, 13)) + "A";
        core::Surface small(8, 8);
        const core::Status refused = core::DrawPatternFast(narrow, 1, small);
        if (refused.message() != "picture too large: 80000000 bytes")
          return "not refused: '" + refused.message() + "'";
        // The odd digit is gone although the drawing was refused, so callers must expect a changed
        // string after a failure too.
        if (narrow.size() != 40000000) return "the caller's string was not trimmed";
        clock.step("DrawPatternFast refusing 80 MB");
        return "";
      },
      hostile::Limit::Data, 256);
  hostile::printFigures("10 million digit picture", report);
  EXPECT_TRUE(report.passed()) << report.describe();
}

TEST_F(HugeDetect, FullTableIsSearchedAndSavedAndTheNextRecordRefused) {
  const std::string flash = dir_.file("fullflash.bin");
  const std::string detectPath = dir_.file("full.txt");
  std::string image(4194304, '\0');
  std::string detect = quoted("[all]");
  // The group takes one of the 5000 rows, which leaves 4999 elements. The last is written at 4999
  // * 800 = 3,999,200, inside the 4 MiB image, and each element has its own noise seed.
  for (int i = 1; i < core::kMaxRows; ++i) {
    const std::string bytes = hostile::noise(8, static_cast<uint32_t>(100 + i));
    image.replace(static_cast<size_t>(i) * 800, bytes.size(), bytes);
    detect += element("e" + std::to_string(i), core::bytesToHex(bytes), 4);
  }
  ASSERT_TRUE(hostile::writeFile(flash, image));
  ASSERT_TRUE(hostile::writeFile(detectPath, detect));

  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        core::ElementTable table;
        core::NodeTree tree;
        if (!core::readDetectFile(detectPath, core::DetectVariant::Editor, table, tree).ok())
          return "5000 records not read";
        core::TextStatusLine status;
        const core::SearchResult multi = core::MultiSearchElements(table, tree, flash, status);
        // The group row is not counted as found, hence one less than the number of rows.
        if (!multi || multi->found != core::kMaxRows - 1)
          return "multi search found " + status.text();
        for (int i = 1; i < core::kMaxRows; ++i) {
          // Element i is in row i + 1, behind the group: element 1 is row 2 and must be found at
          // offset 800.
          if (table.row(i + 1).strGefunden != core::hexOffset(static_cast<uint64_t>(i) * 800))
            return "element " + std::to_string(i) + " at " + table.row(i + 1).strGefunden;
        }
        const core::SearchResult single = core::SearchElements(table, tree, flash, false, status);
        if (!single || single->found != core::kMaxRows - 1)
          return "single search found " + status.text();

        // Written and read again, the table gives the same file.
        const std::string saved = dir_.file("saved.txt");
        if (!core::saveErkennfile(saved, table, tree, core::DetectVariant::Editor).ok())
          return "not saved";
        core::ElementTable again;
        core::NodeTree againTree;
        if (!core::readDetectFile(saved, core::DetectVariant::Editor, again, againTree).ok())
          return "saved file not read";
        // The table read back is formatted again and compared byte for byte with the saved file,
        // so a field lost or altered in either direction shows up.
        if (core::formatDetectFile(again, againTree, core::DetectVariant::Editor) !=
            hostile::readFile(saved))
          return "the saved file does not read back to itself";

        // One record more: the 5000 stay, the rest is refused with a message.
        const std::string over = dir_.file("over.txt");
        // The full file with one more element makes 5001 records, the smallest number that must be
        // refused.
        hostile::writeFile(over, detect + element("one too many", "00", 1));
        const core::Status read =
            core::readDetectFile(over, core::DetectVariant::Editor, table, tree);
        if (read.ok() || read.message() != "more than 5000 records")
          return "5001: '" + read.message() + "'";
        if (table.intRowCount != core::kMaxRows || tree.count() != core::kMaxRows)
          return "the 5000 records did not stay";
        return "";
      },
      hostile::Limit::Data, 256);
  hostile::printFigures("5000 records searched, saved, 5001st refused", report);
  EXPECT_TRUE(report.passed()) << report.describe();
}

}  // namespace
