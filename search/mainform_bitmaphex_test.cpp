// Quendal's bitmap to hex page driven as a user drives it: pictures written
// by the test, opened through a ScriptedPrompter, converted and repainted.
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <functional>

#include "mainform.h"
#include "surface.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"
#include "windowtestsupport.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;

QImage pictureOf(int width, int height, const std::function<QRgb(int x, int y)>& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
  return image;
}

}  // namespace

class MainFormBitmapHexTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void bitmapToHex_data();
  void bitmapToHex();
  void bitmapCancelledOnlyTrims();
  void lengthLabelCountsHalfBytes();
};

void MainFormBitmapHexTest::bitmapToHex_data() {
  QTest::addColumn<QImage>("picture");
  QTest::addColumn<QString>("hex");
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  QTest::newRow("8 wide: black row over white row")
      << pictureOf(8, 2, [&](int, int y) { return y == 0 ? black : white; }) << "FF00";
  // 12 wide: 24 bits FFF000 cut to whole rows of round(1.5) = 2 bytes.
  QTest::newRow("12 wide") << pictureOf(12, 2, [&](int, int y) { return y == 0 ? black : white; })
                           << "FFF0";
  QTest::newRow("16 wide, 3 rows")
      << pictureOf(16, 3, [&](int, int y) { return y == 1 ? white : black; }) << "FFFF0000FFFF";
  QTest::newRow("dark grey is not set")
      << pictureOf(8, 1, [&](int x, int) { return x < 4 ? qRgb(1, 1, 1) : black; }) << "0F";
  // Up to 4 pixels wide the text is not trimmed; left-over bits are dropped.
  QTest::newRow("1 wide") << pictureOf(1, 9, [&](int, int) { return black; }) << "FF";
  QTest::newRow("2 wide") << pictureOf(2, 8, [&](int, int y) { return y < 4 ? black : white; })
                          << "FF00";
  QTest::newRow("3 wide") << pictureOf(3, 6, [&](int, int) { return black; }) << "FFFF";
  QTest::newRow("4 wide") << pictureOf(4, 6, [&](int x, int) { return x == 0 ? black : white; })
                          << "888888";
}

void MainFormBitmapHexTest::bitmapToHex() {
  QFETCH(QImage, picture);
  QFETCH(QString, hex);
  Fixture f;
  f.make();
  const QString file = f.path("picture.bmp");
  QVERIFY(picture.save(file, "BMP"));
  f.prompter.pushFile(file);
  f.button("cmdOpenBmp")->click();
  QCOMPARE(f.prompter.shown()[0].file.filter,
           QString("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), hex);
  auto* box = f.get<ui::SurfaceWidget>("bmptohexPicture");
  QCOMPARE(box->size(), picture.size());
  // Every pixel is repainted: yellow where it was black, blue elsewhere.
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const bool set = picture.pixel(x, y) == qRgb(0, 0, 0);
      QCOMPARE(box->surface().pixel(x, y),
               int64_t{set ? core::rgb(255, 255, 0) : core::rgb(0, 0, 255)});
    }
  }
  QVERIFY(f.prompter.messages().empty());
}

void MainFormBitmapHexTest::bitmapCancelledOnlyTrims() {
  Fixture f;
  f.make();
  const QString file = f.path("wide.bmp");
  QVERIFY(pictureOf(16, 1, [](int, int) { return qRgb(0, 0, 0); }).save(file, "BMP"));
  f.prompter.pushFile(file);
  f.button("cmdOpenBmp")->click();
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), QString("FFFF"));
  out->setPlainText("AABBCCDDEEF");
  f.prompter.pushFile(std::nullopt);
  f.button("cmdOpenBmp")->click();
  QCOMPARE(quendal::boxText(out), QString("AABBCCDD"));
  // A file that is no picture: the conversion runs on the repainted one,
  // in which nothing is black any more.
  f.prompter.pushFile(f.write("junk.bmp", "not a picture"));
  f.button("cmdOpenBmp")->click();
  QCOMPARE(quendal::boxText(out), QString("0000"));
}

void MainFormBitmapHexTest::lengthLabelCountsHalfBytes() {
  Fixture f;
  f.make();
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  auto* label = f.get<QLabel>("lblLen");
  out->setPlainText("FF00");
  QCOMPARE(label->text(), QString("2 Bytes"));
  out->setPlainText("0123456789ABCDE");
  const QString half = QLocale::system().toString(7.5, 'f', 1);
  QCOMPARE(label->text(), half + " Bytes");
  out->setPlainText("AB\nCD");  // the line end is two characters
  QCOMPARE(label->text(), QString("3 Bytes"));
}

QTEST_MAIN(MainFormBitmapHexTest)
#include "mainform_bitmaphex_test.moc"
