// The window's preview, the picture buttons ("invert", "...", "save bmp")
// and the batch export and import, driven as a user would, with pixel checks
// on the picture boxes.
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include "testing/editorwindowtest.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Compares with exact black only: false means "anything else", not "white".
bool isBlack(const core::Surface& s, int x, int y) { return s.pixel(x, y) == core::kBlack; }

// Alpha's pixels: F0 0F / 0F F0, the most significant bit leftmost.
bool alphaBit(int x, int y) {
  // No range check: x must lie in 0..15 and y in 0..1, the size of Alpha.
  const int byte = x / 8;
  const uint8_t bytes[2][2] = {{0xF0, 0x0F}, {0x0F, 0xF0}};
  // For x = 3, y = 0 the shift is 4 and 0xF0 >> 4 ends in a 1 bit, so the pixel is black; for x =
  // 4 the shift is 3, 0x1E ends in 0, and it is white.
  return (bytes[y][byte] >> (7 - x % 8)) & 1;
}

// A failing check returns from this helper only: the test is marked as failed, but its caller runs
// on. The size is compared first, so that the loops read only pixels that exist.
void expectAlpha(const core::Surface& s) {
  QCOMPARE(s.width(), 16);
  QCOMPARE(s.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) {
      const int64_t expected = alphaBit(x, y) ? core::kBlack : core::kWhite;
      // Compared by hand instead of with QCOMPARE, so that the failure message can name the
      // pixel's position and its value in hex.
      if (s.pixel(x, y) != expected)
        QFAIL(qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(s.pixel(x, y), 0, 16)));
    }
}

}  // namespace

class MainFormPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  // Qt Test runs this before each test function and each data row, so a test may overwrite the
  // fixture's files without touching the next one. Replacing the pointer deletes the previous
  // folder with its contents.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();  // every test and row starts empty
    QVERIFY(dir_->isValid());
    files_ = makeFixture(dir_->path());
  }

  void previewGeometry_data();
  void previewGeometry();
  void drawingMethods_data();
  void drawingMethods();
  void sameNodeIsNotDrawnAgain();
  void groupNodeClearsThePreview();
  void keysMoveThePreview();
  void hexLineAndButtonsFollowTheNode();
  void emptyPictureKeepsThePreview();
  void scrollBarsMoveTheView();
  void rebuildingTheTreeClearsThePreview_data();
  void rebuildingTheTreeClearsThePreview();

  void invertFlipsAndRedraws();
  void replaceFromPictureFile_data();
  void replaceFromPictureFile();
  void replaceCancelledChangesNothing();
  void saveBmpAndOverwriteQuestion();

  void saveAllThenLoadAll();
  void loadAllReportsMissingAndWrongSize();
  void saveAllBeforeAnySearch();

 private:
  // The standard files opened and searched from the command line.
  void start(Window& w) {
    w.start({files_.flash, files_.detect});
    // Checks that the search at start-up has marked Alpha in the tree, since the tests that follow
    // rely on a searched tree. Nodes are numbered from 1 through the whole tree, groups included:
    // node 1 is a group, 2 is Alpha, 3 is Beta and 5 is Gamma.
    QCOMPARE(w.picture(2), 1);
  }
  QString path(const QString& name) const { return dir_->path() + '/' + name; }
  // Nothing selected and nothing shown: no picture, no hex line, no button
  // that acts on a picture.
  void expectNoPreview(Window& w, bool zoom) {
    // Only the box that belongs to the preview mode is examined: outPic for zoom, testPicture for
    // 1:1.
    const core::Surface& shown = w.surface(zoom ? "outPic" : "testPicture")->surface();
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (isBlack(shown, x, y)) QFAIL(qPrintable(QString("pixel %1,%2 is black").arg(x).arg(y)));
    QCOMPARE(w.text("lbl_temp"), QString());
    QVERIFY(!w.enabled("cmd_savebmp"));
    QVERIFY(!w.enabled("cmd_invert") && !w.enabled("cmdOpenPicture"));
    // -1 stands for "no node shown", so a click on any node draws it, even one with the same
    // number as before.
    QCOMPARE(w.form->lastShownNode(), -1);
    QCOMPARE(w.get<QTreeWidget>("TreeView1")->currentItem(), nullptr);
    QCOMPARE(w.get<QGroupBox>("frmPreview")->title(), "preview");
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false merely
    // because a parent is not shown.
    QVERIFY(w.get<QWidget>("TestScrollH")->isHidden() && w.get<QWidget>("testScrollV")->isHidden());
  }

  std::unique_ptr<QTemporaryDir> dir_;
  Fixture files_;
};

// Each picture comes once zoomed and once at 1:1. A byte holds eight pixels, so 13 x 80 is 104 x
// 80 pixels, or 1560 x 1200 twips at 15 to a pixel; that fits, hence 100%.
void MainFormPictureTest::previewGeometry_data() {
  QTest::addColumn<int>("bytesPerRow");
  QTest::addColumn<int>("rows");
  QTest::addColumn<bool>("zoom");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QSize>("outPicTwips");  // zoom: the box's size, within a pixel
  QTest::addColumn<int>("horizontalMax");  // 1:1: -1 = bar hidden
  QTest::addColumn<int>("verticalMax");
  QTest::newRow("13x80 zoom") << 13 << 80 << true << "preview [100%]" << QSize(1560, 1200) << -1
                              << -1;
  QTest::newRow("13x80 1:1") << 13 << 80 << false << "preview [100%]" << QSize() << -1 << -1;
  // Here the height limits: 400 rows are 6000 twips, and 3255 / 6000 is 54%. The width shrinks by
  // the same factor, from 1560 to 846.
  QTest::newRow("13x400 zoom") << 13 << 400 << true << "preview [54%]" << QSize(846, 3255) << -1
                               << -1;
  // At 1:1 the last position, 199, leaves 201 of the 400 rows to show.
  QTest::newRow("13x400 1:1") << 13 << 400 << false << "preview [100%]" << QSize() << -1 << 199;
  // Here the width limits: 240 pixels are 3600 twips, and 2055 / 3600 is 57%. The height goes from
  // 750 to 428.
  QTest::newRow("30x50 zoom") << 30 << 50 << true << "preview [57%]" << QSize(2055, 428) << -1
                              << -1;
  QTest::newRow("30x50 1:1") << 30 << 50 << false << "preview [100%]" << QSize() << 119 << -1;
}

void MainFormPictureTest::previewGeometry() {
  QFETCH(int, bytesPerRow);
  QFETCH(int, rows);
  QFETCH(bool, zoom);
  QFETCH(QString, caption);
  QFETCH(QSize, outPicTwips);
  QFETCH(int, horizontalMax);
  QFETCH(int, verticalMax);
  const QByteArray bytes = patternBytes(bytesPerRow * rows, 5);
  // Replaces the fixture's fullflash and, below, its detect file, so the one element is node 2
  // under the group "G".
  writeFlash(files_.flash, k4MiB, {{0x300, bytes}});
  writeDetectFile(files_.detect, {{"G", {{"P", bytes.toHex().toUpper(), bytesPerRow}}}});
  Window w;
  // The settings have to be filled before start(), as the window takes its check boxes from them
  // when it opens.
  w.settings.values = {{"chkZoomPreview", zoom ? "1" : "0"}};
  w.start({files_.flash, files_.detect});
  w.clickNode(2);

  QCOMPARE(w.get<QGroupBox>("frmPreview")->title(), caption);
  const core::Surface& picSave = w.surface("PicSavePicture")->surface();
  // The work box holds the picture unscaled in both modes; only the preview box changes its size.
  QCOMPARE(QSize(picSave.width(), picSave.height()), QSize(bytesPerRow * 8, rows));
  auto* h = w.get<QScrollBar>("TestScrollH");
  auto* v = w.get<QScrollBar>("testScrollV");
  if (zoom) {
    auto* outPic = w.surface("outPic");
    QVERIFY(outPic->isVisible());
    // The expected size need not be a whole number of pixels: 846 twips are 56.4 pixels, so a box
    // of 56 pixels is 840 twips and 6 off. One pixel, 15 twips, is allowed.
    QVERIFY2(std::abs(outPic->width() * 15 - outPicTwips.width()) <= 15,
             qPrintable(QString::number(outPic->width())));
    QVERIFY2(std::abs(outPic->height() * 15 - outPicTwips.height()) <= 15,
             qPrintable(QString::number(outPic->height())));
    // Surface and widget are equally wide, so the zoomed picture is shown without being scaled a
    // second time.
    QCOMPARE(outPic->surface().width(), outPic->width());
    QVERIFY(h->isHidden() && v->isHidden());
  } else {
    QVERIFY(w.surface("testPicture")->isVisible());
    QVERIFY(w.surface("outPic")->isHidden());
    QCOMPARE(!h->isHidden(), horizontalMax >= 0);
    QCOMPARE(!v->isHidden(), verticalMax >= 0);
    // The range is compared only for a bar that is shown; -1 in the row stands for a hidden one
    // and is no maximum.
    if (horizontalMax >= 0) QCOMPARE(h->maximum(), horizontalMax);
    if (verticalMax >= 0) QCOMPARE(v->maximum(), verticalMax);
  }
}

void MainFormPictureTest::drawingMethods_data() {
  QTest::addColumn<bool>("fast");
  QTest::addColumn<bool>("zoom");
  QTest::newRow("fast, zoom") << true << true;
  QTest::newRow("fast, 1:1") << true << false;
  QTest::newRow("row by row, zoom") << false << true;
  QTest::newRow("row by row, 1:1") << false << false;
}

// Both ways of drawing must give the same pixels. Alpha is only 16 x 2 and so appears at 100% in
// either mode, which lets one pixel check serve the work box and both preview boxes.
void MainFormPictureTest::drawingMethods() {
  QFETCH(bool, fast);
  QFETCH(bool, zoom);
  Window w;
  w.settings.values = {{"chkFastPrint", fast ? "1" : "0"}, {"chkZoomPreview", zoom ? "1" : "0"}};
  start(w);
  w.clickNode(2);
  expectAlpha(w.surface("PicSavePicture")->surface());
  expectAlpha(w.surface(zoom ? "outPic" : "testPicture")->surface());
}

void MainFormPictureTest::sameNodeIsNotDrawnAgain() {
  Window w;
  start(w);
  w.clickNode(2);
  core::Surface& picSave = w.surface("PicSavePicture")->surface();
  // Red occurs nowhere in a picture drawn in black and white, so it serves as a marker: any redraw
  // would paint over it.
  picSave.clear(core::rgb(255, 0, 0));
  w.clickNode(2);
  QCOMPARE(picSave.pixel(0, 0), int64_t(core::rgb(255, 0, 0)));
  // "Zoom fit" draws the selected picture again, now at 1:1.
  w.setChecked("chkZoomPreview", false);
  expectAlpha(picSave);
  expectAlpha(w.surface("testPicture")->surface());
  QVERIFY(w.surface("outPic")->isHidden());
}

void MainFormPictureTest::groupNodeClearsThePreview() {
  Window w;
  start(w);
  w.clickNode(2);
  // Makes sure that something black was there first; without it the loop below would also pass on
  // a preview that never drew.
  QVERIFY(isBlack(w.surface("outPic")->surface(), 0, 0));
  w.clickNode(1);
  const core::Surface& outPic = w.surface("outPic")->surface();
  for (int y = 0; y < outPic.height(); ++y)
    for (int x = 0; x < outPic.width(); ++x) QVERIFY(!isBlack(outPic, x, y));
  QCOMPARE(w.text("lbl_temp"), QString());
  QVERIFY(!w.enabled("cmd_savebmp") && !w.enabled("cmd_invert") && !w.enabled("cmdOpenPicture"));
  // A group counts as the node shown although it has no picture, unlike a rebuilt tree, which goes
  // back to -1.
  QCOMPARE(w.form->lastShownNode(), 1);
}

void MainFormPictureTest::keysMoveThePreview() {
  Window w;
  start(w);
  w.clickNode(2);
  auto* tree = w.get<QTreeWidget>("TreeView1");
  keyClick(tree, Qt::Key_Down);
  QCOMPARE(tree->currentItem(), w.form->nodeItem(3));
  QCOMPARE(w.form->lastShownNode(), 3);
  // Beta has 13 bytes to a row, so its work box is 104 pixels wide. A width other than Alpha's 16
  // proves that the arrow key redrew the picture.
  QCOMPARE(w.surface("PicSavePicture")->surface().width(), 13 * 8);
  QVERIFY(w.text("lbl_temp").startsWith("0x20000; "));
  keyClick(tree, Qt::Key_Up);
  QCOMPARE(w.form->lastShownNode(), 2);
  expectAlpha(w.surface("PicSavePicture")->surface());
}

void MainFormPictureTest::hexLineAndButtonsFollowTheNode() {
  Window w;
  start(w);
  QVERIFY(w.get<QWidget>("lbl_temp")->isHidden());
  w.setChecked("chkHexData", true);
  QVERIFY(!w.get<QWidget>("lbl_temp")->isHidden());
  w.clickNode(2);
  // The line is the place where the element was found, then "; " and its bytes in hex. An element
  // that was not found has "no" in place of the offset.
  QCOMPARE(w.text("lbl_temp"), QString("0x1000; ") + kAlphaHex);
  QVERIFY(w.enabled("cmd_savebmp") && w.enabled("cmd_invert") && w.enabled("cmdOpenPicture"));
  w.clickNode(5);
  QCOMPARE(w.text("lbl_temp"), QString("no; ") + kGammaHex);
  // Gamma was not found, yet its bytes are known from the detect file, so its picture can be
  // saved. Inverting and replacing stay off for it.
  QVERIFY(w.enabled("cmd_savebmp"));
  QVERIFY(!w.enabled("cmd_invert") && !w.enabled("cmdOpenPicture"));
  // A long line shows its start, the offset, not the end of the digits.
  w.clickNode(3);
  auto* line = w.get<QLineEdit>("lbl_temp");
  QCOMPARE(line->text(), "0x20000; " + files_.beta.toHex().toUpper());
  // A precondition of the check below: if the text fitted the field, the cursor would be near the
  // left edge in any case.
  QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) > 10 * line->width());
  QCOMPARE(line->cursorPosition(), 0);
  (void)line->grab();  // scrolls the text as painted
  const int cursorX = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  QVERIFY2(cursorX < line->width() / 4, qPrintable(QString::number(cursorX)));
  w.setChecked("chkHexData", false);
  QVERIFY(w.get<QWidget>("lbl_temp")->isHidden());
}

void MainFormPictureTest::emptyPictureKeepsThePreview() {
  // Node 3 gets no bytes at all. It becomes the node shown, but there is nothing to draw, so both
  // boxes go on holding Alpha.
  writeDetectFile(files_.detect, {{"G", {{"Alpha", kAlphaHex, 2}, {"Empty", "", 2}}}});
  Window w;
  start(w);
  w.clickNode(2);
  w.clickNode(3);
  QCOMPARE(w.form->lastShownNode(), 3);
  expectAlpha(w.surface("PicSavePicture")->surface());
  expectAlpha(w.surface("outPic")->surface());
}

void MainFormPictureTest::scrollBarsMoveTheView() {
  Window w;
  w.settings.values = {{"chkZoomPreview", "0"}};
  const QByteArray bytes = patternBytes(13 * 400, 9);
  // 400 rows at 1:1 make the vertical bar appear with a maximum of 199, as in previewGeometry, so
  // fifty steps stay within its range.
  writeFlash(files_.flash, k4MiB, {{0x300, bytes}});
  writeDetectFile(files_.detect, {{"G", {{"Tall", bytes.toHex().toUpper(), 13}}}});
  w.start({files_.flash, files_.detect});
  w.clickNode(2);
  auto* v = w.get<QScrollBar>("testScrollV");
  QVERIFY(v->isVisible());
  // Fifty clicks on the bar's lower arrow.
  for (int i = 0; i < 50; ++i)
    mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(v->width() / 2, v->height() - 3));
  QCOMPARE(v->value(), 50);
  // grab() paints the widget as the user sees it, scrolled, while surface() would give the whole
  // picture regardless of the bar.
  const QImage shown = w.surface("testPicture")->grab().toImage();
  const core::Surface& picSave = w.surface("PicSavePicture")->surface();
  int compared = 0;
  // The view's top line must now be row 50 of the work box. The loop ends at the narrower of the
  // picture and the view.
  for (int x = 0; x < 13 * 8 && x < shown.width(); ++x, ++compared)
    QCOMPARE(core::fromArgb(shown.pixel(x, 0)), core::ColorRef(picSave.pixel(x, 50)));
  // Without this the test would pass if the grabbed image had no columns and nothing was compared.
  QVERIFY(compared > 0);
}

// Another detect file or another fullflash rebuilds the tree: the preview of
// the element shown before goes with it.
void MainFormPictureTest::rebuildingTheTreeClearsThePreview_data() {
  QTest::addColumn<bool>("zoom");
  QTest::newRow("zoom") << true;
  QTest::newRow("1:1") << false;
}

void MainFormPictureTest::rebuildingTheTreeClearsThePreview() {
  QFETCH(bool, zoom);
  // The picture is 16 x 400 pixels, too tall for the 1:1 view, so a vertical bar is showing before
  // the tree is rebuilt.
  const QByteArray tall = patternBytes(2 * 400, 3);  // 1:1 shows a scroll bar
  writeFlash(files_.flash, k4MiB, {{kAlphaOffset, fromHex(kAlphaHex)}, {0x5000, tall}});
  writeDetectFile(files_.detect,
                  {{"Logos", {{"Alpha", kAlphaHex, 2}, {"Tall", tall.toHex().toUpper(), 2}}}});
  const QString other = path("other.txt");
  writeDetectFile(other, {{"Other", {{"Alpha again", kAlphaHex, 2}}}});
  const QString otherFlash = path("other.bin");
  writeFlash(otherFlash, k4MiB, {{0x40, fromHex(kAlphaHex)}});
  Window w;
  w.settings.values = {{"chkZoomPreview", zoom ? "1" : "0"}, {"ViewHexData", "1"}};
  w.start({files_.flash, files_.detect});
  const char* shownBox = zoom ? "outPic" : "testPicture";

  // At 1:1 the tall picture is selected, so that the later check for hidden scroll bars has a bar
  // that must vanish.
  w.clickNode(zoom ? 2 : 3);
  QVERIFY(w.enabled("cmd_savebmp"));
  QVERIFY(!w.text("lbl_temp").isEmpty());
  // The prompter's answers are queued before the click, because the click's handler asks for the
  // file while it runs.
  w.prompter.pushFile(other);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.text("txtErkennfile"), other);
  expectNoPreview(w, zoom);
  // A failed check inside the helper does not end this function, so it is ended here by hand.
  if (QTest::currentTestFailed()) return;

  // The same node position is drawn again for the new tree.
  w.clickNode(2);
  QVERIFY(isBlack(w.surface(shownBox)->surface(), 0, 0));
  // The new tree has been built but not searched, since autoscan is off, so the line has no offset
  // yet. Drawing must not be skipped just because node 2 may have been the last one shown in the
  // old tree.
  QCOMPARE(w.text("lbl_temp"), QString("not searched yet; ") + kAlphaHex);
  w.prompter.pushFile(otherFlash);
  w.click("cmd_open");
  QCOMPARE(w.text("txtFullflashFile"), otherFlash);
  // Opening a fullflash reads the detect file again as well, and that is what rebuilds the tree
  // here.
  expectNoPreview(w, zoom);
  QVERIFY(w.prompter.messages().empty());
}

void MainFormPictureTest::invertFlipsAndRedraws() {
  Window w;
  start(w);
  w.clickNode(2);
  QVERIFY(!w.form->changed());
  w.click("cmd_invert");
  // Every bit flips: F0 0F 0F F0 becomes 0F F0 F0 0F. Two inversions give back the original bytes,
  // which the second click checks.
  QCOMPARE(w.row(2).strErkennung, "0FF0F00F");
  QVERIFY(!isBlack(w.surface("PicSavePicture")->surface(), 0, 0));
  QVERIFY(!isBlack(w.surface("outPic")->surface(), 0, 0));
  QVERIFY(w.form->changed());
  w.click("cmd_invert");
  QCOMPARE(w.row(2).strErkennung, kAlphaHex);
  expectAlpha(w.surface("outPic")->surface());
  QVERIFY(w.prompter.messages().empty());
}

void MainFormPictureTest::replaceFromPictureFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("hex");
  QTest::newRow("bitmap from save bmp") << "saved" << kAlphaHex;
  // An 8 x 1 black picture covers only the first byte of Alpha's 16 x 2 pixels, so FF is followed
  // by three bytes of 00.
  QTest::newRow("smaller: the rest stays light") << "smaller"
                                                 << "FF000000";
  // Of the 40 x 5 picture only the top left 16 x 2 pixels count. Row 0 is all black, FF FF; row 1
  // starts with eight white pixels, 00 FF.
  QTest::newRow("larger: cut to the element") << "larger"
                                              << "FFFF00FF";
  // The threshold lies between 127 and 128. Only the pixel at 0,0 is 127, so just the top bit of
  // the first byte is set: 80.
  QTest::newRow("grey 128 light, 127 dark") << "grey"
                                            << "80000000";
  // The bytes stay Alpha's, but the element still counts as changed: the check of changed() below
  // holds for this row too.
  QTest::newRow("not a picture: shown picture again") << "text" << kAlphaHex;
}

void MainFormPictureTest::replaceFromPictureFile() {
  QFETCH(QString, kind);
  QFETCH(QString, hex);
  Window w;
  start(w);
  w.clickNode(2);
  QString file = path("picture.bmp");
  if (kind == "saved") {
    w.prompter.pushFile(file);
    w.click("cmd_savebmp");
    w.click("cmd_invert");  // "..." must bring Alpha back
    QCOMPARE(w.row(2).strErkennung, "0FF0F00F");
  } else if (kind == "text") {
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is no picture");
  } else {
    QImage image;
    if (kind == "smaller") {
      image = QImage(8, 1, QImage::Format_RGB32);
      image.fill(Qt::black);
    } else if (kind == "larger") {
      image = QImage(40, 5, QImage::Format_RGB32);
      image.fill(Qt::black);
      for (int x = 0; x < 8; ++x) image.setPixel(x, 1, qRgb(255, 255, 255));
    } else {
      image = QImage(16, 2, QImage::Format_RGB32);
      image.fill(qRgb(128, 128, 128));
      image.setPixel(0, 0, qRgb(127, 127, 127));
    }
    // PNG stores the greys without loss, so the values on either side of the threshold reach the
    // reader exactly.
    file = path("picture.png");
    QVERIFY(image.save(file));
  }
  // Forgets the "save bmp" dialog of the "saved" row, so that front() below is the dialog opened
  // by "...".
  w.prompter.clearShown();
  w.prompter.pushFile(file);
  w.click("cmdOpenPicture");
  QCOMPARE(w.prompter.shown().front().file.filter, "Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
  QCOMPARE(w.prompter.shown().front().file.save, false);
  QCOMPARE(QString::fromStdString(w.row(2).strErkennung), hex);
  QVERIFY(w.form->changed());
  QCOMPARE(w.form->lastShownNode(), 2);
  // The preview shows the new picture at once.
  const core::Surface& outPic = w.surface("outPic")->surface();
  // The first hex digit holds the four leftmost pixels. In these rows it is F, 8 or 0, so "not 0"
  // means that the pixel at 0,0 is black; a digit from 1 to 7 would need another test.
  QCOMPARE(isBlack(outPic, 0, 0), hex.left(1) != "0");
  QVERIFY(w.prompter.messages().empty());
}

void MainFormPictureTest::replaceCancelledChangesNothing() {
  Window w;
  start(w);
  w.clickNode(2);
  // No file has been queued, which the prompter answers like a cancelled dialog. The second
  // attempt names a file that does not exist, and both must leave the bytes and the changed state
  // alone.
  w.click("cmdOpenPicture");  // cancelled
  w.prompter.pushFile(path("missing.bmp"));
  w.click("cmdOpenPicture");
  QCOMPARE(w.row(2).strErkennung, kAlphaHex);
  QVERIFY(!w.form->changed());
}

void MainFormPictureTest::saveBmpAndOverwriteQuestion() {
  Window w;
  start(w);
  w.clickNode(2);
  const QString bmp = path("alpha.bmp");
  w.prompter.pushFile(bmp);
  w.click("cmd_savebmp");
  QCOMPARE(w.prompter.shown().front().file.save, true);
  QCOMPARE(w.prompter.shown().front().file.filter, "Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
  // The file does not exist yet, so there is no question about overwriting it.
  QVERIFY(w.prompter.messages().empty());
  QImage saved(bmp);
  QCOMPARE(saved.size(), QSize(16, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x)
      QCOMPARE(saved.pixel(x, y), alphaBit(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

  const QByteArray before = readAll(bmp);
  // Beta's bitmap is 104 x 80 against Alpha's 16 x 2, so the contents and the size both show which
  // of the two is in the file.
  w.clickNode(3);
  w.prompter.clearShown();
  w.prompter.pushFile(bmp);
  w.prompter.pushAnswer(Answer::No);
  w.click("cmd_savebmp");
  const auto asked = w.prompter.messages();
  QCOMPARE(asked.size(), size_t(1));
  QCOMPARE(asked[0].text, QString::fromUtf8("Wollen Sie wirklich diese Datei überschreiben?"));
  QCOMPARE(asked[0].title, "!!! ACHTUNG !!!");
  QCOMPARE(asked[0].icon, Icon::Critical);
  QCOMPARE(asked[0].buttons, Buttons::YesNo);
  QCOMPARE(readAll(bmp), before);

  w.prompter.pushFile(bmp);
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmd_savebmp");
  QCOMPARE(QImage(bmp).size(), QSize(13 * 8, 80));
}

void MainFormPictureTest::saveAllThenLoadAll() {
  Window w;
  start(w);
  w.clickNode(2);
  const QString folder = path("pics") + '/';
  QVERIFY(QDir().mkpath(folder));

  // No to the warning writes nothing.
  w.prompter.pushFile(folder + "wird ignoriert");
  w.prompter.pushAnswer(Answer::No);
  w.click("cmdSaveAllPics");
  // The dialog's file name serves only to find the folder, and after No not even the detect file
  // may be written there.
  QVERIFY(QDir(folder).isEmpty());
  const auto& dialog = w.prompter.shown().front();
  QCOMPARE(dialog.file.save, true);
  QCOMPARE(dialog.file.title, QString::fromUtf8("Ordner wählen"));
  QCOMPARE(dialog.file.fileName, "wird ignoriert");
  QCOMPARE(dialog.file.filter, "all (*.*)|*.*");
  const auto warning = w.prompter.messages();
  QCOMPARE(warning[0].text,
           QString::fromUtf8("Achtung, evtl. vorhandene Dateien in diesem Ordner könnten "
                             "überschrieben werden! Ok?"));
  QCOMPARE(warning[0].title, "Achtung");
  QCOMPARE(warning[0].icon, Icon::Critical);
  QCOMPARE(warning[0].buttons, Buttons::YesNo);

  w.prompter.pushFile(folder + "wird ignoriert");
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmdSaveAllPics");
  QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
  // The bitmaps are named after the node numbers, which is how "Load All" finds them again. Gamma
  // is written although it was not found; 4 has no bitmap.
  QCOMPARE(written, QStringList({"2.bmp", "3.bmp", "5.bmp", "erkennfile.txt"}));
  QCOMPARE(readAll(folder + "erkennfile.txt"), readAll(files_.detect));
  QCOMPARE(w.form->statusText(), "saving " + folder + "5.bmp...ok");
  // The work box holds the shown picture again, not the last exported one.
  expectAlpha(w.surface("PicSavePicture")->surface());
  QVERIFY(!w.form->changed());

  // Alpha edited in a paint program: its bitmap inverted.
  QImage alpha(folder + "2.bmp");
  // Alpha's bitmap alone is changed, so loading the folder must turn its bytes into 0FF0F00F and
  // read the other two back exactly as they were saved.
  alpha.invertPixels();
  QVERIFY(alpha.save(folder + "2.bmp", "BMP"));
  // Copies taken before loading, as the rows themselves are written to by it.
  const std::string beta = w.row(3).strErkennung, gamma = w.row(5).strErkennung;
  w.prompter.clearShown();
  w.prompter.pushFile(folder + "wird ignoriert");
  w.click("cmdLoadAllPics");
  const auto& folderDialog = w.prompter.shown().front().file;
  QCOMPARE(folderDialog.save, false);
  QCOMPARE(folderDialog.title, QString::fromUtf8("Ordner wählen"));
  QCOMPARE(folderDialog.fileName, "wird ignoriert");
  QCOMPARE(folderDialog.filter, "all (*.*)|*.*");
  // The preset names no file; the dialog must take it, only the folder counts.
  QCOMPARE(folderDialog.anyName, true);
  QVERIFY(w.prompter.messages().empty());  // everything loaded: no box
  QCOMPARE(w.row(2).strErkennung, "0FF0F00F");
  QCOMPARE(w.row(3).strErkennung, beta);
  QCOMPARE(w.row(5).strErkennung, gamma);
  QCOMPARE(w.form->statusText(), "Load All: 3 of 3 pictures loaded");
  QVERIFY(w.form->changed());
  QCOMPARE(w.text("lbl_temp"), "0x1000; 0FF0F00F");  // the selected element drawn again
  QVERIFY(w.get<QWidget>("ProgressBar1")->isHidden());
}

void MainFormPictureTest::loadAllReportsMissingAndWrongSize() {
  // The first run loads a folder with bitmaps missing, the second one with bitmaps that are there
  // but cannot be used. Either way the good picture is loaded and a single box lists the rest.
  Window w;
  start(w);
  const QString folder = path("some") + '/';
  QVERIFY(QDir().mkpath(folder));
  QImage two(16, 2, QImage::Format_RGB32);
  two.fill(Qt::black);
  QVERIFY(two.save(folder + "2.bmp", "BMP"));
  w.prompter.pushFile(folder + "x");
  w.click("cmdLoadAllPics");
  // All 32 pixels of 2.bmp are black, so all four bytes are FF. Missing neighbours do not hold
  // this picture back.
  QCOMPARE(w.row(2).strErkennung, "FFFFFFFF");
  QVERIFY(w.form->changed());
  // The last line is the count, not the last picture's "...error, file not found.".
  QCOMPARE(w.form->statusText(), "Load All: 1 of 3 pictures loaded, 2 missing");
  auto boxes = w.prompter.messages();
  QCOMPARE(boxes.size(), size_t(1));
  QCOMPARE(boxes[0].text, "Load All: 1 of 3 pictures loaded, 2 missing.\n\nNot loaded from " +
                              folder +
                              ":\nBeta (3.bmp): file not found\nGamma (5.bmp): file not found");
  QCOMPARE(boxes[0].title, editor::programTitle());
  QCOMPARE(boxes[0].icon, Icon::Exclamation);
  QCOMPARE(boxes[0].buttons, Buttons::Ok);

  // Present but refused: another size, a folder in the bitmap's place.
  QImage wrong(9, 4, QImage::Format_RGB32);
  wrong.fill(Qt::black);
  // One column more than Gamma's 8 x 4. Here the size has to match, while the "..." button cuts a
  // larger picture to the element.
  QVERIFY(wrong.save(folder + "5.bmp", "BMP"));
  // Something named 3.bmp now exists, so Beta counts as refused and no longer as missing.
  QVERIFY(QDir().mkpath(folder + "3.bmp"));
  w.prompter.clearShown();
  w.prompter.pushFile(folder + "x");
  w.click("cmdLoadAllPics");
  // The refused bitmap leaves Gamma's bytes as they were.
  QCOMPARE(w.row(5).strErkennung, kGammaHex);
  QCOMPARE(w.form->statusText(), "Load All: 1 of 3 pictures loaded, 2 refused");
  boxes = w.prompter.messages();
  QCOMPARE(boxes.size(), size_t(1));
  QCOMPARE(boxes[0].text, "Load All: 1 of 3 pictures loaded, 2 refused.\n\nNot loaded from " +
                              folder +
                              ":\nBeta (3.bmp): Is a directory\nGamma (5.bmp): wrong size: the "
                              "bitmap is 9 x 4 pixels, the picture 8 x 4");
  QCOMPARE(boxes[0].icon, Icon::Exclamation);
}

void MainFormPictureTest::saveAllBeforeAnySearch() {
  Window w;
  // Only the detect file is given, through the settings, and start() gets no fullflash, so no
  // search takes place.
  w.settings.values = {{"ErkennFile", files_.detect.toStdString()}};
  w.start();
  const QString folder = path("early") + '/';
  QVERIFY(QDir().mkpath(folder));
  w.prompter.pushFile(folder + "wird ignoriert");
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmdSaveAllPics");
  // Before a search no element is exported, not even Gamma, which saveAllThenLoadAll does export
  // as not found. The detect file is written all the same.
  QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"erkennfile.txt"}));
}

// Supplies main() with a QApplication. The .moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(MainFormPictureTest)
#include "mainform_picture_test.moc"
