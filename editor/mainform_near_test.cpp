// Near matches in the window: after a search an element that the fullflash
// holds with a few bits changed shows its own picture, says where it lies in
// its tooltip and the status line, and previews the fullflash's bytes with
// the differing pixels marked; "accept near match" (the button beside the
// tree and the node's menu) makes it a found element with the fullflash's
// bytes, Ctrl+Z takes that back (Ctrl+Shift+Z again), and a save writes the accepted bytes to the
// companion detect file while the fullflash copy keeps its bytes.
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

#include "imaging/surface.h"
#include "testing/editorwindowtest.h"

using namespace wintest;

namespace {

constexpr qint64 kLogoOffset = 0x2A8017;

// The logo as the fullflash holds it, and as the detect file lists it: three
// bits changed in two of its 40 bytes (at most four may differ).
QByteArray logoInFlash() { return patternBytes(40, 3); }
QByteArray logoListed() {
  QByteArray bytes = logoInFlash();
  bytes[5] = char(bytes[5] ^ 0x01);
  bytes[30] = char(bytes[30] ^ 0x60);
  return bytes;
}

// How many pixels of the surface are the near mark's colour.
int markedPixels(const core::Surface& surface) {
  int count = 0;
  const QImage& image = surface.image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80) ++count;
  return count;
}

}  // namespace

class MainFormNearTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    flash_ = dir_->path() + "/flash.bin";
    detect_ = dir_->path() + "/detect.txt";
    writeFlash(flash_, k4MiB, {{kAlphaOffset, fromHex(kAlphaHex)}, {kLogoOffset, logoInFlash()}});
    writeDetectFile(detect_, {{"Logos",
                               {{"Alpha", kAlphaHex, 2},
                                {"Logo", logoListed().toHex().toUpper(), 4},
                                {"Gamma", kGammaHex, 1}}}});
  }

  void nearElementIsShownAcceptedUndoneAndSaved();
  void nodeMenuAcceptsTooAndNearShareZeroFindsNone();

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString flash_, detect_;
};

void MainFormNearTest::nearElementIsShownAcceptedUndoneAndSaved() {
  Window w;
  w.start({flash_, detect_});
  QTRY_VERIFY(!w.form->busy());
  QCOMPARE(w.picture(3), core::kPictureNear);
  w.click("cmdMultiSearch");  // the visible search finds it too
  QTRY_VERIFY(!w.form->busy());
  QCOMPARE(w.form->statusText(), QString("searching elements...ok (1/3)"));
  QCOMPARE(w.picture(2), core::kPictureFound);
  QCOMPARE(w.picture(3), core::kPictureNear);
  QCOMPARE(w.picture(4), core::kPictureNotFound);  // 4 bytes: too short for a near match
  QCOMPARE(w.row(3).strGefunden, std::string("no"));
  QCOMPARE(w.form->nodeItem(3)->toolTip(0), QString("near 0x2A8017, 3 bits differ"));
  QVERIFY(w.form->nodeItem(2)->toolTip(0).isEmpty());

  auto* accept = w.get<QPushButton>("cmdAcceptNear");
  QVERIFY(accept->isVisible());
  QVERIFY(!accept->isEnabled());
  w.clickNode(3);
  QCOMPARE(w.form->statusText(), QString("near 0x2A8017, 3 bits differ"));
  QVERIFY(accept->isEnabled());
  QVERIFY(!w.enabled("cmd_invert"));  // a near element is no found picture yet
  // The preview shows the fullflash's bytes with the three pixels marked.
  QCOMPARE(markedPixels(w.surface("PicSavePicture")->surface()), 3);

  w.click("cmdAcceptNear");
  QCOMPARE(w.picture(3), core::kPictureFound);
  QCOMPARE(w.row(3).strGefunden, std::string("0x2A8017"));
  QCOMPARE(QByteArray::fromStdString(w.row(3).strErkennung), logoInFlash().toHex().toUpper());
  QVERIFY(w.form->changed());
  QVERIFY(w.enabled("cmd_invert"));
  QVERIFY(!accept->isEnabled());
  QCOMPARE(markedPixels(w.surface("PicSavePicture")->surface()), 0);

  // Ctrl+Z takes the step back; Ctrl+Shift+Z makes it again.
  QTest::keyClick(w.get<QTreeWidget>("TreeView1"), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.picture(3), core::kPictureNear);
  QCOMPARE(QByteArray::fromStdString(w.row(3).strErkennung), logoListed().toHex().toUpper());
  QCOMPARE(w.row(3).strGefunden, std::string("no"));
  QVERIFY(!w.form->changed());
  QVERIFY(accept->isEnabled());
  QTest::keyClick(w.get<QTreeWidget>("TreeView1"), Qt::Key_Z,
                  Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(w.picture(3), core::kPictureFound);

  const QString target = dir_->path() + "/saved.bin";
  w.prompter.pushFile(target);
  w.click("cmd_saveFile");
  QCOMPARE(readAll(target), readAll(flash_));  // the accepted bytes are the fullflash's
  const QByteArray companion = readAll(target + "_1.txt");
  QVERIFY(companion.contains("\"{Logo}\"\r\n\"" + logoInFlash().toHex().toUpper() + "\"\r\n"));
  QVERIFY(!companion.contains(logoListed().toHex().toUpper()));
}

void MainFormNearTest::nodeMenuAcceptsTooAndNearShareZeroFindsNone() {
  {
    Window w;
    w.start({flash_, detect_});
    QTRY_VERIFY(!w.form->busy());
    w.clickNode(3);
    auto* tree = w.get<QTreeWidget>("TreeView1");
    const QPoint at = tree->visualItemRect(w.form->nodeItem(3)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
    auto* menu = w.form->findChild<QMenu*>("nodeMenu");
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction* action = menu->findChild<QAction*>("actAcceptNear");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("accept near match"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    QTRY_COMPARE(w.picture(3), core::kPictureFound);
    QCOMPARE(w.row(3).strGefunden, std::string("0x2A8017"));
  }
  {
    Window w;
    w.settings.values = {{"NearShare", "0"}};
    w.start({flash_, detect_});
    QTRY_VERIFY(!w.form->busy());
    QCOMPARE(w.picture(3), core::kPictureNotFound);
    QVERIFY(w.form->nodeItem(3)->toolTip(0).isEmpty());
  }
}

QTEST_MAIN(MainFormNearTest)
#include "mainform_near_test.moc"
