#include "search/manualinput.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "core/mathconv.h"

namespace quendal {
namespace {

// The example pattern of the manual input page: 400 digits and a line end.
const QString kSample = QStringLiteral(
    "7FC0FC07E07FFF4061FE0FF0C07F4037FFBF79807F7E1FCFBCFF0FFF200F9FF9FE00BF200F7FF3FE00BF3FCE7FFF"
    "FE7FBF380FFFFFFE03BF080FFFFFFE023F0FCFFFFFFE7E3F0FE7FFFFFCFE3F0033FFFFF9803F3C1FFFFFFF07BF07"
    "1FFFFFFF1E3F01C0FFFFE0703F00603FFF80C03F1C300FFE01033F070003F8001C3F018000E000603F000000000"
    "0003FFE0203F00807FFFF838E1C101FFFFFC09806607FFFFFE0100200FFFFFFF8300301FFFFF00020010003FFFC"
    "002001000FFFFE002001001FFFFF1F2161\r\n");

// The new text of an edit; a refused one gives a text that no edit makes.
QString textOf(const core::Result<ManualEdit>& edit) {
  return edit.ok() ? edit->text : QStringLiteral("(refused)");
}

TEST(ManualInput, VerifyTheSample) {
  ASSERT_EQ(kSample.size(), 402);
  const core::Result<ManualEdit> edit = verifyInput(kSample, QStringLiteral("7"));
  ASSERT_TRUE(edit.ok());
  EXPECT_EQ(edit->text.size(), 392);
  EXPECT_EQ(edit->text, kSample.left(392));
  // A width with trailing letters still reads as its number.
  EXPECT_EQ(textOf(verifyInput(kSample, QStringLiteral("7 Bytes"))).size(), 392);
  EXPECT_EQ(textOf(verifyInput(QString(), QStringLiteral("7"))), QString());
}

TEST(ManualInput, SplitTheSampleIntoThree) {
  const core::Result<ManualEdit> edit =
      splitInput(kSample, QStringLiteral("7"), QStringLiteral("3"));
  ASSERT_TRUE(edit.ok()) << edit.status().message();
  EXPECT_EQ(edit->rowsRemoved, 1);
  const QStringList lines = edit->text.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4);  // three lines and what follows the last line end
  EXPECT_EQ(lines[3], QString());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k].size(), 126);
    EXPECT_EQ(lines[k], kSample.mid(126 * k, 126));
  }
  // Splitting again: each line end is one byte, 3 * 64 = 192 bytes; with 8
  // bytes a row: 24 rows, into 3 parts of 8 rows with nothing removed.
  const core::Result<ManualEdit> again =
      splitInput(edit->text, QStringLiteral("8"), QStringLiteral("3"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->rowsRemoved, 0);
  EXPECT_EQ(again->text.size(), 3 * (128 + 2));
}

TEST(ManualInput, SplitEdgeCases) {
  const core::Result<ManualEdit> empty =
      splitInput(QString(), QStringLiteral("7"), QStringLiteral("3"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->text, "\r\n\r\n\r\n");
  EXPECT_EQ(empty->rowsRemoved, 0);
  // More parts than rows: every row goes, one message each.
  const core::Result<ManualEdit> few =
      splitInput(QStringLiteral("AABBCC"), QStringLiteral("1"), QStringLiteral("5"));
  ASSERT_TRUE(few.ok());
  EXPECT_EQ(few->rowsRemoved, 3);
  EXPECT_EQ(few->text, "\r\n\r\n\r\n\r\n\r\n");
  // A result too long to build is refused before anything is made.
  const core::Result<ManualEdit> huge =
      splitInput(kSample, QStringLiteral("7"), QStringLiteral("2000000000"));
  EXPECT_FALSE(huge.ok());
  EXPECT_FALSE(huge.status().message().empty());
}

TEST(ManualInput, RowWidthAndPartsMustBeWholeNumbersOfAtLeastOne) {
  for (const char* width : {"0", "", "abc", "7.5", "-7", "40000"}) {
    const QString w = QString::fromUtf8(width);
    const core::Result<ManualEdit> v = verifyInput(kSample, w);
    EXPECT_FALSE(v.ok()) << width;
    EXPECT_FALSE(v.status().message().empty()) << width;
    const core::Result<ManualEdit> s = splitInput(kSample, w, QStringLiteral("1"));
    EXPECT_FALSE(s.ok()) << width;
    EXPECT_FALSE(s.status().message().empty()) << width;
    const core::Result<ManualView> view = viewInput(kSample, w);
    EXPECT_FALSE(view.ok()) << width;
    EXPECT_FALSE(view.status().message().empty()) << width;
  }
  for (const char* parts : {"0", "", "1.5", "-2", "3000000000"}) {
    const core::Result<ManualEdit> s =
        splitInput(kSample, QStringLiteral("7"), QString::fromUtf8(parts));
    EXPECT_FALSE(s.ok()) << parts;
    EXPECT_FALSE(s.status().message().empty()) << parts;
  }
}

TEST(ManualInput, ViewTheSample) {
  const core::Result<ManualView> view = viewInput(kSample, QStringLiteral("8"));
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(view->firstPixelRow, 5);
  ASSERT_EQ(view->rows.size(), 25u);  // pixel rows 5 to 29; the 26th stays incomplete
  EXPECT_EQ(view->rows[0], "\x7F\xC0\xFC\x07\xE0\x7F\xFF\x40");
  EXPECT_EQ(view->rows[24], core::hexToBytes(kSample.mid(384, 16).toStdString()));
  // A line end inside the text is one zero byte; an odd last digit is a
  // byte of its own value.
  const core::Result<ManualView> split = viewInput(QStringLiteral("FF\r\n0"), QStringLiteral("1"));
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->rows,
            (std::vector<std::string>{"\xFF", std::string(1, '\0'), std::string(1, '\0')}));
}

}  // namespace
}  // namespace quendal
