// The window grown beyond its design: where each control goes, how much of
// the strip the visual search fills, and the size kept in the settings.
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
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

// The window's size before any growth, which is also its minimum. Expected places and sizes in
// these tests are counted from it.
constexpr QSize kDesign(874, 596);

// Sets the size relative to the design, not to the current size, so growBy(form, 0, 0) goes back
// to the design. The resize may take effect only after events are handled, so the check repeats
// while the event loop runs.
void growBy(MainForm& form, int dx, int dy) {
  form.resize(kDesign + QSize(dx, dy));
  QTRY_COMPARE(form.size(), kDesign + QSize(dx, dy));
}

}  // namespace

// The numbers hang together through the strip: at the design it is 577 pixels high, which is kH +
// 5 with kH = 572. Height added to the window goes to the strip pixel for pixel.
class MainFormResizeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void controlsFollowTheGrowth_data();
  void controlsFollowTheGrowth();
  void windowLevelPlacesWhenGrown();
  void searchFillsTheTallerStrip();
  void growingKeepsTheStripsDrawing();
  void resizeDuringASearchTakesEffectAtTheNextStart();
  void sizeSurvivesARestart();
  void rememberedSizesThatDoNotFit_data();
  void rememberedSizesThatDoNotFit();
};

// Grown by (50, 120): the strip gets the height, the tool pages the width
// and the height, the rest keeps to its nearest edge.
void MainFormResizeTest::controlsFollowTheGrowth_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("delta");  // added to x, y, width, height
  // The rectangle only carries four differences and is no place on the screen. The name is decoded
  // as UTF-8 because one control has an umlaut in its name.
  auto row = [](const char* name, int x, int y, int width, int height) {
    QTest::newRow(name) << QString::fromUtf8(name) << QRect(x, y, width, height);
  };
  row("txtOpendFile", 0, 0, 50, 0);
  row("cmdOpenFuBu", 50, 0, 0, 0);
  row("txtErkennFile", 0, 0, 50, 0);
  row("cmdOpenAutoFile", 50, 0, 0, 0);
  row("SSTab1", 0, 0, 50, 120);
  row("outPic", 0, 0, 0, 120);
  row("VScroll1", 0, 0, 0, 120);
  row("SearchBar", 0, 120, 50, 0);
  row("Frame5", 0, 120, 50, 0);
  row("txtPosOffset", 0, 0, 0, 0);
  row("cmdOpen", 0, 0, 0, 0);
  row("Frame1", 0, 0, 50, 0);
  row("frmSetup", 0, 0, 50, 0);
  row("txtZeilenumbruch", 0, 0, 0, 0);
  row("TreeView1", 0, 0, 50, 120);
  row("Text1", 0, 120, 50, 0);
  row("Frame2", 50, 0, 0, 0);
  row("Frame3", 50, 0, 0, 0);
  row("cmdSaveErkennfile", 50, 120, 0, 0);
  row("lblDetectSaved", 50, 120, 0, 0);
  row("Frame4", 0, 0, 50, 120);
  row("txtInput", 0, 0, 50, 120);
  row("lblLen2", 50, 120, 0, 0);
  row("txtZeilenumbruchManuell", 0, 120, 0, 0);
  row("cmdVerify", 0, 120, 0, 0);
  row("cmdView", 0, 120, 50, 0);
  row("cmdSplit", 50, 0, 0, 0);
  row("txtSplitParts", 50, 0, 0, 0);
  row("cmdOpenBmp", 0, 0, 0, 0);
  row("bmptohexPicture", 0, 0, 0, 0);
  row("TXToutHex", 0, 0, 50, 120);
  row("lblLen", 50, 120, 0, 0);
  row("txtSearchText", 0, 0, 0, 0);
  row("ListMöglichkeiten", 0, 0, 0, 120);
  row("cmdtxtSuchen", 0, 0, 0, 0);
}

void MainFormResizeTest::controlsFollowTheGrowth() {
  QFETCH(QString, name);
  QFETCH(QRect, delta);
  Fixture f;
  MainForm& form = f.make();
  auto* control = f.get<QWidget>(name);
  QVERIFY(control);
  // Taken before the first growth, as the reference for both comparisons. Geometry is relative to
  // the parent widget, so a control whose parent moves can itself have a delta of zero.
  const QRect design = control->geometry();
  growBy(form, 50, 120);
  QCOMPARE(control->geometry(),
           QRect(design.x() + delta.x(), design.y() + delta.y(), design.width() + delta.width(),
                 design.height() + delta.height()));
  // Shrinking must restore the exact rectangle; a layout that added up its shifts from one resize
  // to the next would fail here.
  growBy(form, 0, 0);
  QCOMPARE(control->geometry(), design);
}

void MainFormResizeTest::windowLevelPlacesWhenGrown() {
  Fixture f;
  MainForm& form = f.make();
  QCOMPARE(form.minimumSize(), kDesign);
  growBy(form, 50, 120);
  // Absolute numbers, to pin the design itself as well as the growth: 699 - 50 = 649 and 505 - 120
  // = 385 for the tab control, 697 - 120 = 577 for the strip.
  QCOMPARE(f.get<QWidget>("SSTab1")->geometry(), QRect(216, 80, 699, 505));
  QCOMPARE(f.get<QWidget>("outPic")->geometry(), QRect(8, 8, 185, 697));
  QCOMPARE(f.get<QWidget>("cmdOpenFuBu")->geometry().x(), 728 + 50);
  // Every page grows with the tab control, so nothing on it is cut off.
  auto* tabs = f.get<QTabWidget>("SSTab1");
  for (const char* name : {"TreeView1", "TXToutHex", "txtInput", "cmdSaveErkennfile"}) {
    auto* control = f.get<QWidget>(name);
    // A control may sit inside a frame on the page, so the page is found as the ancestor among the
    // tabs, and the control's corner is mapped to page coordinates before the comparison.
    QWidget* page = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(control)) page = tabs->widget(i);
    QVERIFY(page);
    QVERIFY2(page->rect().contains(QRect(control->mapTo(page, QPoint(0, 0)), control->size())),
             name);
  }
  // Qt bounds a resize by the minimum size, so a request below it ends at the design.
  form.resize(400, 300);
  QCOMPARE(form.size(), kDesign);
}

// 100 pixels taller, the strip is 677 pixels high and a search fills
// 677 - 5 = 672 rows before it moves the picture and pauses.
void MainFormResizeTest::searchFillsTheTallerStrip() {
  Fixture f;
  MainForm& form = f.make();
  growBy(form, 0, 100);
  const int h = kH + 100;
  QCOMPARE(f.strip().height(), h + 5);
  // One offset for each pixel row of the strip, including the rows a search leaves blank.
  QCOMPARE(form.rowOffsets().size(), size_t(h + 5));
  // At one byte per row, three rows more than fit, so that the picture has to move up three times.
  f.openFlash(f.write("flash.bin", countingBytes(h + 3)));
  f.line("txtZeilenumbruch")->setText("1");
  // The spy has to be connected before the search runs, or the pause would go uncounted.
  QSignalSpy pauses(&form, &MainForm::pauseBegan);
  const auto rows = runSearch(f);
  QCOMPARE(rows.size(), size_t(h + 3));
  // Rows fill pixel rows 1 to 672 in turn. The last three are all drawn at 672, each after the
  // picture has moved up by one.
  for (int r = 0; r < h; ++r) QCOMPARE(rows[size_t(r)].first, r + 1);
  for (int r = h; r < h + 3; ++r) QCOMPARE(rows[size_t(r)].first, h);
  QCOMPARE(pauses.count(), 1);
  // Three moves up: pixel row y shows the byte at offset y + 2.
  for (int y : {0, 300, kH, h}) {
    QCOMPARE(stripByte(f.strip(), y, 0), (y + 2) & 0xFF);
    QCOMPARE(form.rowOffsets()[size_t(y)], int64_t{y + 2});
  }
  QVERIFY(rowIsWhite(f.strip(), h + 1));
}

void MainFormResizeTest::growingKeepsTheStripsDrawing() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  runSearch(f, stopAfter(f, 4));  // rows of 7 bytes at pixel rows 1 to 4
  // The fourth row starts at offset 3 * 7 = 21, and in this file a byte below 256 equals its
  // offset.
  QCOMPARE(stripByte(f.strip(), 4, 0), 21);
  growBy(form, 0, 60);
  QCOMPARE(f.strip().height(), kH + 5 + 60);
  QCOMPARE(stripByte(f.strip(), 1, 0), 0);
  QCOMPARE(stripByte(f.strip(), 4, 0), 21);
  QCOMPARE(form.rowOffsets()[4], int64_t{21});
  // Pixel row 602 lies below the old height of 577. Added rows must come up white and without an
  // offset, not with leftover values.
  QCOMPARE(form.rowOffsets()[kH + 30], int64_t{-1});
  QVERIFY(rowIsWhite(f.strip(), kH + 30));
  // Back at the design, the rows that still fit stay.
  growBy(form, 0, 0);
  QCOMPARE(f.strip().height(), kH + 5);
  QCOMPARE(stripByte(f.strip(), 4, 0), 21);
}

// A search keeps the strip it started with: the new height counts from the
// next Start.
void MainFormResizeTest::resizeDuringASearchTakesEffectAtTheNextStart() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(kH + 3)));
  f.line("txtZeilenumbruch")->setText("1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    // The growth happens inside the running search, and growBy handles events there, so the resize
    // reaches the window between two rows.
    if (n == 3) growBy(form, 0, 80);
  });
  QCOMPARE(rows.size(), size_t(kH + 3));
  // With 572 rows to fill, the last three of the 575 rows still land on the bottom one, as if the
  // window had not grown.
  QCOMPARE(rows.back().first, kH);
  QCOMPARE(f.strip().height(), kH + 5);
  // The widget has grown already while the surface it shows keeps the old height; the two agree
  // again only after the next Start.
  QCOMPARE(f.get<QWidget>("outPic")->height(), kH + 5 + 80);

  // A search moves this box along with its position, so without the reset the second run would not
  // begin at the first byte.
  f.line("txtOffset")->setText("0");
  const auto again = runSearch(f);
  QCOMPARE(f.strip().height(), kH + 5 + 80);
  QCOMPARE(again.size(), size_t(kH + 3));
  QCOMPARE(again.back().first, kH + 3);  // still filling: 652 rows fit
}

void MainFormResizeTest::sizeSurvivesARestart() {
  core::MemorySettingsStore kept;
  {
    Fixture f;
    MainForm& form = f.make();
    growBy(form, 0, 150);
    form.close();
    // Copied after the close, which is what stores the size, and before the fixture goes away with
    // its settings.
    kept = f.settings;
  }
  QCOMPARE(kept.values.at("MainFormWidth"), std::string("874"));
  QCOMPARE(kept.values.at("MainFormHeight"), std::string("746"));
  Fixture again;
  // The settings must be in place before make(), since the window takes its size from them as it
  // is built.
  again.settings = kept;
  MainForm& form = again.make();
  QCOMPARE(form.size(), QSize(874, 746));
  QCOMPARE(again.get<QWidget>("outPic")->geometry(), QRect(8, 8, 185, 727));
  // The strip has its full height at once, with no search or resize needed first: 577 + 150 = 727.
  QCOMPARE(again.strip().height(), 727);
  QCOMPARE(again.get<QWidget>("Frame5")->y(), 512 + 150);
}

void MainFormResizeTest::rememberedSizesThatDoNotFit_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("height");
  QTest::addColumn<QSize>("size");
  // One side below the design discards both: 500 x 700 gives 874 x 596 and not 874 x 700. A size
  // that is too large is instead cut to the screen.
  QTest::newRow("narrower than the design") << "500"
                                            << "700" << kDesign;
  QTest::newRow("lower than the design") << "900"
                                         << "100" << kDesign;
  QTest::newRow("empty") << ""
                         << "" << kDesign;
  // The test screen is 1600 x 1000 pixels.
  QTest::newRow("larger than the screen") << "5000"
                                          << "4000" << QSize(1600, 1000);
}

void MainFormResizeTest::rememberedSizesThatDoNotFit() {
  QFETCH(QString, width);
  QFETCH(QString, height);
  QFETCH(QSize, size);
  Fixture f;
  f.settings.values = {{"MainFormWidth", width.toStdString()},
                       {"MainFormHeight", height.toStdString()}};
  MainForm& form = f.make();
  QCOMPARE(form.size(), size);
  // The strip must follow the size actually used, not the one remembered: for 1600 x 1000 that is
  // 577 + 1000 - 596 = 981.
  QCOMPARE(f.get<QWidget>("outPic")->height(), 577 + size.height() - kDesign.height());
}

// Supplies a main() that creates the application object the window needs. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MainFormResizeTest)
#include "mainform_resize_test.moc"
