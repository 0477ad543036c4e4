// Quendal's visual search driven as a user drives it: Start, Stop, reverse,
// the pause and the scroll bar clicked while the rows arrive, with a
// ScriptedPrompter, settings in memory and fixtures of the test's own.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <vector>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::countingBytes;
using quendal::testing::kH;
using quendal::testing::rowIsWhite;
using quendal::testing::runSearch;
using quendal::testing::stopAfter;
using quendal::testing::stripByte;

}  // namespace

// Qt Test runs these slots in the order of their declaration. Each test builds a Fixture of its
// own, so no window, settings or flash file passes from one to the next. The search loop runs
// inside the click on cmdOpen, so the tests act on it from callbacks while rows arrive, and check
// the final state once that click has returned.
class MainFormVisualSearchTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the first test. Test mode points QStandardPaths at separate
  // locations, so the user's own settings and data directories stay out of the run.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void firstRowWithDefaultFields();
  // Qt Test pairs slots by name: the one ending in _data fills a table, then its namesake runs
  // once for each row of it. Renaming one without the other breaks the pair.
  void offsetIsReadAsHex_data();
  void offsetIsReadAsHex();
  void stopThenStartContinuesWithTheNextRow();
  void fillsThenMovesUpToTheEndOfFile();
  void pausesAfterEveryScreenful_data();
  void pausesAfterEveryScreenful();
  void reverseWhileFillingRunsBackToTheStart();
  void startDuringARunTogglesThePause();
  void startWithoutReadableFlashTogglesOnly();
  void scrollBarJump_data();
  void scrollBarJump();
  void offsetPastTheEndDrawsOneRow();
  void refusedInputs_data();
  void refusedInputs();
  void largeFileUsesItsOwnScrollScale();
  void closingStopsARunningSearch();
  void destroyingTheFormDuringASearchIsSafe();
};

// With the fields untouched a row is 7 bytes from offset 0, drawn at pixel row 1. The checks made
// while the row arrives cover the running state, those after runSearch the idle state.
void MainFormVisualSearchTest::firstRowWithDefaultFields() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  QByteArray bytes = countingBytes(4096);
  // Only the outermost bits of the row are set in these two bytes: the top bit of the first and
  // the lowest bit of the last. A reversed bit order or a row cut short at its right edge would
  // show up here.
  bytes[0] = char(0x80);
  bytes[6] = char(0x01);
  f.openFlash(f.write("flash.bin", bytes));
  bool runningDuringRow = false;
  bool barShown = false;
  QString captionDuringRow;
  // The callback gets the number of the row counted from 1, its pixel row and its offset. A
  // failing QVERIFY in it leaves only the lambda, not the test, so the search goes on; the values
  // kept in outer variables are checked again afterwards.
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    runningDuringRow = form.flags().boolRunning && form.flags().boolForward;
    barShown = f.get<QProgressBar>("SearchBar")->isVisible();
    captionDuringRow = f.button("cmdOpen")->text();
    QVERIFY(!f.line("txtZeilenumbruch")->isEnabled());
    QVERIFY(!f.get<QLabel>("setupLBL_2")->isEnabled());
    QVERIFY(f.line("txtPausetime")->isEnabled() == false);  // unchecked pause
    // The position texts are set before rowDrawn is emitted and already name the start of the next
    // row: after bytes 0 to 6 that is 0x7.
    QCOMPARE(f.line("txtPosOffset")->text(), QString("0x7"));
    QCOMPARE(f.line("txtkBytes")->text(), QString("0"));
    // Stop only sets flags. The loop reads boolStopSearch after the row is finished, which is why
    // exactly one row arrives.
    if (n == 1) QVERIFY(f.clickOn("cmdStop"));
  });
  QCOMPARE(rows.size(), size_t(1));
  // Each entry is the pixel row and the file offset of one drawn row.
  QCOMPARE(rows[0], (std::pair<int, qint64>(1, 0)));
  QVERIFY(runningDuringRow);
  QVERIFY(barShown);
  QCOMPARE(captionDuringRow, QString("Pause"));

  const core::Surface& strip = f.strip();
  QCOMPARE(stripByte(strip, 1, 0), 0x80);
  for (int i = 1; i < 6; ++i) QCOMPARE(stripByte(strip, 1, i), i);
  QCOMPARE(stripByte(strip, 1, 6), 0x01);
  // 7 bytes of 8 pixels fill columns 0 to 55, so column 56 is the first one the row must leave
  // alone.
  QCOMPARE(strip.pixel(56, 1), int64_t{core::kWhite});  // 56 pixels wide
  QVERIFY(rowIsWhite(strip, 0));
  QVERIFY(rowIsWhite(strip, 2));
  QCOMPARE(form.rowOffsets()[1], int64_t{0});
  QCOMPARE(form.rowOffsets()[2], int64_t{-1});

  // After the stop: idle, and txtOffset continues with the next row.
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  // endVisualSearch copies txtPosOffset into txtOffset, which is what lets the next Start carry on
  // from here.
  QCOMPARE(f.line("txtOffset")->text(), QString("0x7"));
  QVERIFY(f.line("txtZeilenumbruch")->isEnabled());
  QVERIFY(f.get<QLabel>("setupLBL_2")->isEnabled());
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(!form.visualSearchLoopActive());
  QVERIFY(f.prompter.messages().empty());
}

void MainFormVisualSearchTest::offsetIsReadAsHex_data() {
  QTest::addColumn<QString>("offset");
  QTest::addColumn<qint64>("first");
  QTest::newRow("0x10") << "0x10" << qint64(16);
  QTest::newRow("10") << "10" << qint64(16);
  QTest::newRow("ff") << "ff" << qint64(255);
  // The G is taken as the digit 0, so 1G reads as 0x10, which is 16, and is not refused.
  QTest::newRow("non-hex digits count as 0") << "1G" << qint64(16);
}

void MainFormVisualSearchTest::offsetIsReadAsHex() {
  QFETCH(QString, offset);
  QFETCH(qint64, first);
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  f.line("txtOffset")->setText(offset);
  const auto rows = runSearch(f, stopAfter(f, 1));
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0].second, first);
  // The fixture's bytes count up and wrap at 256, so the first byte on the strip is the low byte
  // of the offset.
  QCOMPARE(stripByte(f.strip(), 1, 0), int(first & 0xFF));
}

// The second Start takes its offset from the text the first run left, 5 times 7 = 35 = 0x23, but
// begins at pixel row 1 again on a cleared strip.
void MainFormVisualSearchTest::stopThenStartContinuesWithTheNextRow() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  runSearch(f, stopAfter(f, 5));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x23"));  // 5 rows of 7
  const auto rows = runSearch(f, stopAfter(f, 1));
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0], (std::pair<int, qint64>(1, 35)));
  QCOMPARE(stripByte(f.strip(), 1, 0), 35);
  QVERIFY(rowIsWhite(f.strip(), 2));  // the earlier rows were cleared
  QCOMPARE(form.rowOffsets()[2], int64_t{-1});
}

void MainFormVisualSearchTest::fillsThenMovesUpToTheEndOfFile() {
  // Rows of 2 bytes holding their own row number: 575 rows, 3 more than fit.
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  const int rowCount = kH + 3;
  QByteArray bytes;
  for (int r = 0; r < rowCount; ++r) {
    // The row number is stored high byte first. Two bytes are needed because 575 rows exceed 256,
    // and a single byte could not tell row 2 from row 258.
    bytes += char(r >> 8);
    bytes += char(r & 0xFF);
  }
  f.openFlash(f.write("flash.bin", bytes));
  f.line("txtZeilenumbruch")->setText("2");
  QSignalSpy pauses(&form, &MainForm::pauseBegan);
  const auto rows = runSearch(f);

  QCOMPARE(rows.size(), size_t(rowCount));
  // Row r lands on pixel row r + 1 until all 572 places are taken. The last three rows each move
  // the picture up by one and are drawn at the bottom place, 572.
  for (int r = 0; r < kH; ++r) QCOMPARE(rows[r].first, r + 1);
  for (int r = kH; r < rowCount; ++r) QCOMPARE(rows[r].first, kH);
  QCOMPARE(pauses.count(), 1);  // when the 573rd row moves the picture
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
  QCOMPARE(f.prompter.messages()[0].title, QString::fromUtf8(quendal::kProgramTitle));
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  // At the end of the file the position shown is the last byte, not the next row: 575 rows of 2
  // bytes make 1150 bytes, so 1149.
  QCOMPARE(f.line("txtOffset")->text(), QString("0x47D"));  // 1149, the last byte

  // After three moves up, pixel row y shows row y + 2.
  const core::Surface& strip = f.strip();
  // Row r was drawn at pixel row r + 1 and moved up three times, so it ends at r - 2. Pixel row 0
  // is never drawn on directly, yet the moves carry row 2 into it. The samples take both edges and
  // the middle.
  for (int y : {0, 1, 300, kH - 1, kH}) {
    const int r = y + 2;
    QCOMPARE(stripByte(strip, y, 0), r >> 8);
    QCOMPARE(stripByte(strip, y, 1), r & 0xFF);
    QCOMPARE(form.rowOffsets()[y], int64_t{2 * r});
  }
  QVERIFY(rowIsWhite(strip, kH + 1));
  QCOMPARE(form.rowOffsets()[kH + 1], int64_t{-1});
}

void MainFormVisualSearchTest::pausesAfterEveryScreenful_data() {
  QTest::addColumn<bool>("checked");
  QTest::newRow("chkPause checked") << true;
  QTest::newRow("chkPause unchecked") << false;
}

// pauseBegan is emitted whether or not chkPause is checked; the box decides only whether pauseWait
// really waits. Both table rows therefore expect the same pause positions, and only the checked
// one measures time.
void MainFormVisualSearchTest::pausesAfterEveryScreenful() {
  QFETCH(bool, checked);
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  // At one byte a row this gives 1146 rows: the first screenful of 572, a second one, and two rows
  // more, so that a second pause is reached but no third.
  f.openFlash(f.write("flash.bin", countingBytes(2 * kH + 2)));
  f.line("txtZeilenumbruch")->setText("1");
  if (checked) {
    QVERIFY(f.clickOn("chkPause"));
    QVERIFY(f.line("txtPausetime")->isEnabled());
    // The box counts tenths of a second, so 2 means 200 ms.
    f.line("txtPausetime")->setText("2");
  }
  // When each row arrived, and which row each pause came before.
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> times;
  std::vector<int> pauseRows;
  // The connection ends with this object. Being declared after the vectors it is destroyed before
  // them, so the lambda cannot run on vectors that are gone.
  QObject context;
  // The signal comes before the row it delays is drawn, so the rows counted so far plus one is the
  // number of that row.
  connect(&form, &MainForm::pauseBegan, &context,
          [&] { pauseRows.push_back(static_cast<int>(times.size()) + 1); });
  runSearch(f, [&](int, int, qint64) { times.push_back(clock.elapsed()); });
  QCOMPARE(pauseRows, (std::vector<int>{kH + 1, 2 * kH + 1}));
  if (checked) {
    for (int r : pauseRows) {
      // Row r has index r - 1 in times, so this is the time from the row before the pause to the
      // row after it. Only a lower bound is checked, since a busy machine may take longer.
      const qint64 gap = times[r - 1] - times[r - 2];
      QVERIFY2(gap >= 200, qPrintable(QString::number(gap)));
    }
  }
}

// Reversing changes the direction of both the reading position and the place on the strip, and the
// search then ends at the start of the file instead of its end.
void MainFormVisualSearchTest::reverseWhileFillingRunsBackToTheStart() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  f.line("txtZeilenumbruch")->setText("1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 5) QVERIFY(f.clickOn("cmdReverse"));
  });
  const std::vector<std::pair<int, qint64>> expected = {
      {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {4, 5}, {3, 4}, {2, 3}, {1, 2}, {1, 1}, {1, 0}};
  QCOMPARE(rows, expected);
  QCOMPARE(f.button("cmdReverse")->text(), QString("forward"));
  QCOMPARE(f.messageTexts(), QStringList{"Dateianfang erreicht"});
  QCOMPARE(f.line("txtPosOffset")->text(), QString("0x0"));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x0"));
  // Two moves down: the strip shows offsets 0 1 2 3 4 5 4 from pixel row 1.
  const std::vector<int64_t> shown = {-1, 0, 1, 2, 3, 4, 5, 4, -1};
  for (size_t y = 0; y < shown.size(); ++y) {
    QCOMPARE(form.rowOffsets()[y], shown[y]);
    if (shown[y] >= 0) QCOMPARE(stripByte(f.strip(), int(y), 0), int(shown[y]));
  }
  QVERIFY(rowIsWhite(f.strip(), 0));

  // The next Start runs forward although the caption still reads "forward".
  const auto again = runSearch(f, stopAfter(f, 2));
  QCOMPARE(again[1], (std::pair<int, qint64>(2, 1)));
  QCOMPARE(f.button("cmdReverse")->text(), QString("forward"));
}

// A click on cmdOpen during a run enters VisualSearch a second time, inside the loop's own event
// pump. As boolRunning is set, it only toggles the pause and returns to the waiting loop.
void MainFormVisualSearchTest::startDuringARunTogglesThePause() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  QPushButton* start = f.button("cmdOpen");
  QPushButton* stop = f.button("cmdStop");
  bool resumed = false;
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 3) {
      QVERIFY(quendal::testing::click(start));
      QCOMPARE(start->text(), QString("Go on "));
      QVERIFY(!stop->isEnabled());
      QVERIFY(form.flags().boolPause);
      // No row may arrive before "Go on " is clicked, however many times the
      // paused search lets the window's events through (each of this
      // timer's turns is one of those).
      auto* paused = new QTimer(start);
      paused->setInterval(0);
      connect(paused, &QTimer::timeout, start, [&, paused, turns = 0]() mutable {
        if (++turns < 20) return;
        paused->stop();
        resumed = true;
        QVERIFY(quendal::testing::click(start));
        QCOMPARE(start->text(), QString("Pause"));
        QVERIFY(stop->isEnabled());
      });
      paused->start();
    }
    if (n == 4) {
      QVERIFY(resumed);
      QVERIFY(quendal::testing::click(stop));
    }
  });
  QCOMPARE(rows.size(), size_t(4));
  // Three rows of 7 bytes came before the pause, so the fourth starts at 21 and nothing was
  // skipped or read twice.
  QCOMPARE(rows[3].second, qint64(21));  // rows continue from the position
  QCOMPARE(start->text(), QString("Start"));
}

// The file is removed after it was opened, so the window still holds its path but the existence
// check in VisualSearch fails. Start then falls back to togglePause: caption, Stop and boolPause
// change, and no search begins.
void MainFormVisualSearchTest::startWithoutReadableFlashTogglesOnly() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  const QString flash = f.write("flash.bin", countingBytes(64));
  f.openFlash(flash);
  QVERIFY(QFile::remove(flash));
  QPushButton* start = f.button("cmdOpen");
  QVERIFY(quendal::testing::click(start));
  QCOMPARE(start->text(), QString("Go on "));
  QVERIFY(!f.button("cmdStop")->isEnabled());
  QVERIFY(form.flags().boolPause);
  QVERIFY(quendal::testing::click(start));
  QCOMPARE(start->text(), QString("Pause"));
  QVERIFY(f.button("cmdStop")->isEnabled());
  QVERIFY(!form.flags().boolPause);
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(f.prompter.shown().size() == 1);  // the open dialog only
  QVERIFY(rowIsWhite(f.strip(), 1));
}

void MainFormVisualSearchTest::scrollBarJump_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<qint64>("offset");
  // One step of the bar stands for 1000 bytes here, and a jump lands one byte before its multiple:
  // 250 gives 249999. Value 0 stays at 0 and does not go below the start of the file.
  QTest::newRow("to 250") << 250 << qint64(249999);
  QTest::newRow("to 0") << 0 << qint64(0);
}

void MainFormVisualSearchTest::scrollBarJump() {
  QFETCH(int, value);
  QFETCH(qint64, offset);
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(300000)));
  f.line("txtOffset")->setText("1000");  // 4096, scroll value 4
  QScrollBar* bar = f.get<QScrollBar>("VScroll1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      QCOMPARE(bar->maximum(), 300);
      // The loop compares the bar with its own position at the start of the next step, so the jump
      // takes effect with row 2.
      bar->setValue(value);
    }
    if (n == 2) QVERIFY(f.clickOn("cmdStop"));
  });
  QCOMPARE(rows[0].second, qint64(4096));
  QCOMPARE(rows[1].second, offset);
  // A jump changes only the offset that is read. The strip is not cleared, and the row goes to the
  // next pixel row, 2.
  QCOMPARE(stripByte(f.strip(), 2, 0), int(offset & 0xFF));
  QCOMPARE(f.line("txtOffset")->text(), "0x" + QString::number(offset + 7, 16).toUpper());

  // Moving it while idle changes nothing; the next Start takes txtOffset.
  bar->setValue(10);
  const auto next = runSearch(f, stopAfter(f, 1));
  QCOMPARE(next[0].second, offset + 7);
}

// The offset is hexadecimal, so 1000 is 4096, far beyond the 100 bytes of the file. The end is
// noticed while reading the first row, and that row is still drawn.
void MainFormVisualSearchTest::offsetPastTheEndDrawsOneRow() {
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(100)));
  f.line("txtOffset")->setText("1000");
  const auto rows = runSearch(f);
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
  QCOMPARE(stripByte(f.strip(), 1, 0), 0);  // bytes past the end show as 0 bits
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));

  // Ending exactly at the end: the last row holds the last byte.
  f.prompter.clearShown();
  f.line("txtOffset")->setText("0");
  f.line("txtZeilenumbruch")->setText("10");
  const auto whole = runSearch(f);
  // 100 bytes in rows of 10 end with the row itself: the tenth row, at offset 90, reports the end,
  // and no empty eleventh row follows.
  QCOMPARE(whole.size(), size_t(10));
  QCOMPARE(whole.back().second, qint64(90));
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
}

// Each row has exactly one bad value, so the single message expected belongs to that box. An empty
// pause text leaves chkPause unchecked.
void MainFormVisualSearchTest::refusedInputs_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("offset");
  QTest::addColumn<QString>("pause");
  QTest::newRow("width 0") << "0"
                           << "0"
                           << "";
  QTest::newRow("width 7.5") << "7.5"
                             << "0"
                             << "";
  // The width is held in an int16_t, whose largest value is 32767.
  QTest::newRow("width 40000") << "40000"
                               << "0"
                               << "";
  QTest::newRow("width abc") << "abc"
                             << "0"
                             << "";
  // This is the largest int32_t, so it would fit the type, and it is refused all the same.
  QTest::newRow("offset 7FFFFFFF") << "7"
                                   << "7FFFFFFF"
                                   << "";
  QTest::newRow("offset 100000000") << "7"
                                    << "100000000"
                                    << "";
  QTest::newRow("pause 40000") << "7"
                               << "0"
                               << "40000";
  QTest::newRow("pause -1") << "7"
                            << "0"
                            << "-1";
}

// The boxes are read before beginVisualSearch, so a refusal must leave caption, setup boxes and
// flags as they were when idle.
void MainFormVisualSearchTest::refusedInputs() {
  QFETCH(QString, width);
  QFETCH(QString, offset);
  QFETCH(QString, pause);
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(64)));
  f.line("txtZeilenumbruch")->setText(width);
  f.line("txtOffset")->setText(offset);
  if (!pause.isEmpty()) {
    // The pause text is read only while the box is checked; unchecked, a bad value would go
    // unnoticed and the search would start.
    QVERIFY(f.clickOn("chkPause"));
    f.line("txtPausetime")->setText(pause);
  }
  const auto rows = runSearch(f);
  QVERIFY(rows.empty());
  QCOMPARE(f.prompter.messages().size(), size_t(1));
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  QVERIFY(f.line("txtZeilenumbruch")->isEnabled());
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(!form.flags().boolPause);
}

// At 1000 bytes a step 40,000,000 bytes would need a bar maximum of 40000, above the limit of
// 32767 checked here. A coarser scale must still let the end of the bar reach the last part of the
// file.
void MainFormVisualSearchTest::largeFileUsesItsOwnScrollScale() {
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  const QString flash = f.write("big.bin", QByteArray());
  {
    QFile file(flash);
    QVERIFY(file.resize(40'000'000));  // sparse: no disk space needed
  }
  f.openFlash(flash);
  QScrollBar* bar = f.get<QScrollBar>("VScroll1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      QVERIFY(bar->maximum() <= 32767);
      QVERIFY(bar->maximum() > 16000);
      bar->setValue(bar->maximum());
    }
    if (n == 2) QVERIFY(f.clickOn("cmdStop"));
  });
  QCOMPARE(rows.size(), size_t(2));
  QVERIFY2(rows[1].second > 39'000'000, qPrintable(QString::number(rows[1].second)));
}

void MainFormVisualSearchTest::closingStopsARunningSearch() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(0));
  // One MiB makes about 150,000 rows of 7 bytes, so the search cannot reach the end of the file
  // before the window is closed.
  f.openFlash(f.write("flash.bin", countingBytes(1 << 20)));
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    // The zero timer puts the close into a later event pump of the loop, as a user's click would
    // arrive, and not inside the emission of rowDrawn.
    if (n == 3) QTimer::singleShot(0, &form, [&] { form.close(); });
  });
  // The close is due right after row 3; the upper bound leaves room for two more rows before a
  // pump delivers it.
  QVERIFY(rows.size() >= 3 && rows.size() <= 5);
  QVERIFY(!form.visualSearchLoopActive());
  QVERIFY(form.flags().boolStopSearch);
  QVERIFY(!form.isVisible());
  QCOMPARE(QString::fromStdString(f.settings.values["Backupfile"]), form.fullflashPath());

  // Closing while paused ends the pause as well.
  Fixture g;
  MainForm& paused = g.make();
  g.openFlash(g.write("flash.bin", countingBytes(1 << 20)));
  const auto pausedRows = runSearch(g, [&](int n, int, qint64) {
    if (n == 2) {
      QVERIFY(g.clickOn("cmdOpen"));  // pause
      QTimer::singleShot(0, &paused, [&] { paused.close(); });
    }
  });
  // No row may slip in here: the pause holds the loop after row 2, and the close ends the wait and
  // the search together.
  QCOMPARE(pausedRows.size(), size_t(2));
  QVERIFY(!paused.visualSearchLoopActive());
}

// Unlike closing, this deletes the window while its own loop is on the stack. The loop must notice
// through guard.gone() and return without touching a member again.
void MainFormVisualSearchTest::destroyingTheFormDuringASearchIsSafe() {
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  f.openFlash(f.write("flash.bin", countingBytes(1 << 20)));
  QPointer<MainForm> watch(f.form.get());
  QPointer<QPushButton> start(f.button("cmdOpen"));
  int rows = 0;
  // The test object, not the form, is the context of both lambdas, so the delete does not run in a
  // slot owned by the object it destroys.
  connect(f.form.get(), &MainForm::rowDrawn, this, [&] {
    if (++rows == 2) QTimer::singleShot(0, this, [&] { f.form.reset(); });
  });
  // The click returns only when the search loop has unwound, so the checks below see the state
  // after the delete.
  QVERIFY(quendal::testing::click(start));
  QVERIFY(watch.isNull());
  QVERIFY(rows >= 2 && rows <= 4);
}

// Expands to a main that creates the Qt application and runs the class. The moc file is included
// after it because a class with Q_OBJECT declared in a source file needs its generated code in
// that same file.
QTEST_MAIN(MainFormVisualSearchTest)
#include "mainform_visualsearch_test.moc"
