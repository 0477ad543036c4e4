// The window grown beyond its design: where each control goes, what the
// preview shows in its larger boxes, and the size kept in the settings.
#include <QGroupBox>
#include <QScrollBar>
#include <QStackedWidget>

#include "testing/editorwindowtest.h"

using namespace wintest;

namespace {

constexpr QSize kDesign(714, 508);

// Resizes the shown window and waits until it has taken the size.
void growBy(Window& w, int dx, int dy) {
  w.form->resize(kDesign + QSize(dx, dy));
  QTRY_COMPARE(w.form->size(), kDesign + QSize(dx, dy));
}

}  // namespace

class MainFormResizeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void controlsFollowTheGrowth_data();
  void controlsFollowTheGrowth();
  void windowLevelPlacesWhenGrown();
  void previewFitsTheLargerBoxes();
  void sizeSurvivesARestart();
  void rememberedSizesThatDoNotFit_data();
  void rememberedSizesThatDoNotFit();
};

// Grown by (61, 40): the tree and the preview share the width, each taking
// 30 pixels (half of 61, rounded down); the rest keeps to its nearest edge.
void MainFormResizeTest::controlsFollowTheGrowth_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("delta");  // added to x, y, width, height
  auto row = [](const char* name, int x, int y, int width, int height) {
    QTest::newRow(name) << QString::fromLatin1(name) << QRect(x, y, width, height);
  };
  row("frm_Files", 0, 0, 61, 0);
  row("txtFullflashFile", 0, 0, 61, 0);
  row("cmd_open", 61, 0, 0, 0);
  row("txtErkennfile", 0, 0, 61, 0);
  row("cmd_openErkennfile", 61, 0, 0, 0);
  row("txtSaveFile", 0, 0, 61, 0);
  row("cmdSavenow", 61, 0, 0, 0);
  row("cmd_saveFile", 61, 0, 0, 0);
  row("SSTab1", 0, 0, 61, 40);
  row("TreeView1", 0, 0, 30, 40);
  row("cmd_Search", 30, 40, 0, 0);
  row("cmdMultiSearch", 30, 40, 0, 0);
  row("chkZoomPreview", 30, 40, 0, 0);
  row("frmPreview", 30, 0, 30, 40);
  row("testPicture", 0, 0, 30, 40);
  row("TestScrollH", 0, 40, 30, 0);
  row("testScrollV", 30, 0, 0, 40);
  row("cmd_invert", 61, 0, 0, 0);
  row("cmd_savebmp", 61, 0, 0, 0);
  row("cmdOpenPicture", 61, 0, 0, 0);
  row("cmdEditPicture", 61, 0, 0, 0);
  row("cmdLoadAllPics", 61, 40, 0, 0);
  row("cmdSaveAllPics", 61, 40, 0, 0);
  row("Label1", 0, 20, 61, 0);
  row("chkAutoScan", 0, 0, 0, 0);
  row("chkFastPrint", 0, 0, 0, 0);
  row("txt_help", 0, 0, 61, 40);
  row("Picture1", 61, 0, 0, 0);
  row("PicSavePicture", 0, 0, 0, 0);
  row("txtiNetAdresse", 61, 40, 0, 0);
  row("lbl_temp", 0, 40, 61, 0);
  row("ProgressBar1", 0, 40, 61, 0);
  row("StatusBar1", 0, 40, 61, 0);
}

void MainFormResizeTest::controlsFollowTheGrowth() {
  QFETCH(QString, name);
  QFETCH(QRect, delta);
  Window w;
  w.start();
  auto* control = w.get<QWidget>(name.toLatin1().constData());
  QVERIFY(control);
  const QRect design = control->geometry();
  growBy(w, 61, 40);
  QCOMPARE(control->geometry(),
           QRect(design.x() + delta.x(), design.y() + delta.y(), design.width() + delta.width(),
                 design.height() + delta.height()));
  // Back at the design size, exactly the design again.
  growBy(w, 0, 0);
  QCOMPARE(control->geometry(), design);
}

void MainFormResizeTest::windowLevelPlacesWhenGrown() {
  Window w;
  w.start();
  QCOMPARE(w.form->minimumSize(), kDesign);
  growBy(w, 100, 60);
  QCOMPARE(w.get<QWidget>("frm_Files")->geometry(), QRect(8, 8, 685, 129));
  QCOMPARE(w.get<QWidget>("SSTab1")->geometry(), QRect(8, 144, 685, 373));
  QCOMPARE(w.get<QWidget>("StatusBar1")->geometry(), QRect(0, 543, 814, 25));
  QCOMPARE(w.get<QWidget>("Picture1")->pos(), QPoint(700, 16));
  // The page under the tab row grows with the tab control, so nothing on it
  // is cut off.
  auto* tabs = w.get<QTabWidget>("SSTab1");
  auto* tree = w.get<QWidget>("TreeView1");
  QVERIFY(tabs->currentWidget()->rect().contains(
      QRect(tree->mapTo(tabs->currentWidget(), QPoint(0, 0)), tree->size())));
  // Smaller than the design it does not get.
  w.form->resize(300, 200);
  QCOMPARE(w.form->size(), kDesign);
}

// 13 bytes by 400 rows (1560 x 6000 twips): at the design "preview [54%]"
// and a vertical bar of 199; 100 pixels higher the boxes hold 1500 twips
// more, so the zoomed picture is 3255 + 1500 twips high (79%) and the bar's
// maximum is 99.
void MainFormResizeTest::previewFitsTheLargerBoxes() {
  QTemporaryDir dir;
  const QString flash = dir.path() + "/flash.bin", detect = dir.path() + "/detect.txt";
  const QByteArray bytes = patternBytes(13 * 400, 5);
  writeFlash(flash, k4MiB, {{0x300, bytes}});
  writeDetectFile(detect, {{"G", {{"P", bytes.toHex().toUpper(), 13}}}});
  Window w;
  w.start({flash, detect});
  w.clickNode(2);
  auto* frame = w.get<QGroupBox>("frmPreview");
  auto* outPic = w.surface("outPic");
  QCOMPARE(frame->title(), "preview [54%]");
  QCOMPARE(outPic->height(), 217);

  growBy(w, 0, 100);
  QCOMPARE(frame->title(), "preview [79%]");
  QCOMPARE(outPic->height(), 317);
  QCOMPARE(outPic->surface().height(), 317);
  QCOMPARE(outPic->width(), 82);  // 1236 twips
  // The whole stretched picture is inside the grown frame.
  QVERIFY(frame->rect().contains(QRect(outPic->pos(), outPic->size())));

  w.setChecked("chkZoomPreview", false);
  auto* bar = w.get<QScrollBar>("testScrollV");
  QVERIFY(!bar->isHidden());
  QCOMPARE(bar->maximum(), 99);
  QCOMPARE(w.surface("testPicture")->height(), 301);

  growBy(w, 0, 0);
  QCOMPARE(bar->maximum(), 199);
  w.setChecked("chkZoomPreview", true);
  QCOMPARE(frame->title(), "preview [54%]");
  QCOMPARE(outPic->height(), 217);
}

void MainFormResizeTest::sizeSurvivesARestart() {
  std::map<std::string, std::string> kept;
  {
    Window w;
    w.start();
    growBy(w, 40, 60);
    closeByX(w.form.get());
    kept = w.settings.values;
  }
  QCOMPARE(kept["MainFormWidth"], std::string("754"));
  QCOMPARE(kept["MainFormHeight"], std::string("568"));
  Window again;
  again.settings.values = kept;
  again.start();
  QCOMPARE(again.form->size(), QSize(754, 568));
  QCOMPARE(again.get<QWidget>("SSTab1")->geometry(), QRect(8, 144, 625, 373));
  QCOMPARE(again.get<QWidget>("StatusBar1")->geometry(), QRect(0, 543, 754, 25));
  QCOMPARE(again.get<QWidget>("cmd_open")->geometry().x(), 456 + 40);

  // Back at the design size, the next start opens at the design again.
  growBy(again, 0, 0);
  closeByX(again.form.get());
  Window third;
  third.settings.values = again.settings.values;
  third.start();
  QCOMPARE(third.form->size(), kDesign);
}

void MainFormResizeTest::rememberedSizesThatDoNotFit_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("height");
  QTest::addColumn<QSize>("size");
  QTest::newRow("narrower than the design") << "500"
                                            << "600" << kDesign;
  QTest::newRow("lower than the design") << "760"
                                         << "100" << kDesign;
  QTest::newRow("not a number") << "wide"
                                << "600" << kDesign;
  // The test screen is 800 x 800 pixels.
  QTest::newRow("larger than the screen") << "5000"
                                          << "4000" << QSize(800, 800);
}

void MainFormResizeTest::rememberedSizesThatDoNotFit() {
  QFETCH(QString, width);
  QFETCH(QString, height);
  QFETCH(QSize, size);
  Window w;
  w.settings.values = {{"MainFormWidth", width.toStdString()},
                       {"MainFormHeight", height.toStdString()}};
  w.start();
  QCOMPARE(w.form->size(), size);
  const QSize growth = size - kDesign;
  QCOMPARE(w.get<QWidget>("SSTab1")->geometry(),
           QRect(8, 144, 585 + growth.width(), 313 + growth.height()));
}

QTEST_MAIN(MainFormResizeTest)
#include "mainform_resize_test.moc"
