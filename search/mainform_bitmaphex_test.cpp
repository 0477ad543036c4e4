// Quendal's bitmap to hex page driven as a user drives it: pictures written
// by the test, opened through a ScriptedPrompter, converted and repainted.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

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
  void unreadablePictureIsRefusedWithTheReason_data();
  void unreadablePictureIsRefusedWithTheReason();
  void largePictureIsWrappedAndShowsProgress();
  void conversionCanBeCancelled();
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
  QVERIFY(f.page(3));
  f.prompter.pushFile(file);
  QVERIFY(f.clickOn("cmdOpenBmp"));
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
  QVERIFY(f.page(3));
  const QString file = f.path("wide.bmp");
  QVERIFY(pictureOf(16, 1, [](int, int) { return qRgb(0, 0, 0); }).save(file, "BMP"));
  f.prompter.pushFile(file);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), QString("FFFF"));
  out->setPlainText("AABBCCDDEEF");
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QCOMPARE(quendal::boxText(out), QString("AABBCCDD"));
  QVERIFY(f.prompter.messages().empty());
}

void MainFormBitmapHexTest::unreadablePictureIsRefusedWithTheReason_data() {
  QTest::addColumn<QByteArray>("bytes");
  QImage picture = pictureOf(
      64, 64, [](int x, int y) { return (x + y) % 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
  QByteArray whole;
  QBuffer buffer(&whole);
  QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP"));
  QTest::newRow("cut off") << whole.left(whole.size() / 2);
  QTest::newRow("no picture") << QByteArray("not a picture");
}

// The earlier picture is not converted again in its place: the text, the
// box and its picture stay, and the message says why.
void MainFormBitmapHexTest::unreadablePictureIsRefusedWithTheReason() {
  QFETCH(QByteArray, bytes);
  Fixture f;
  f.make();
  QVERIFY(f.page(3));
  f.prompter.pushFile(f.write("first.bmp", {}));
  QVERIFY(pictureOf(16, 2, [](int x, int) {
            return x < 8 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
          }).save(f.path("first.bmp"), "BMP"));
  QVERIFY(f.clickOn("cmdOpenBmp"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), QString("FF00FF00"));
  auto* box = f.get<ui::SurfaceWidget>("bmptohexPicture");
  const QImage shown = box->surface().image().copy();

  const QString bad = f.write("bad.bmp", bytes);
  f.prompter.pushFile(bad);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QCOMPARE(quendal::boxText(out), QString("FF00FF00"));
  QCOMPARE(box->surface().image(), shown);
  QCOMPARE(f.prompter.messages().size(), size_t(1));
  const QString text = f.prompter.messages()[0].text;
  QVERIFY2(text.startsWith("The picture " + bad + " could not be read: ") &&
               text.size() > QString("The picture " + bad + " could not be read: ").size(),
           qPrintable(text));
}

// A large picture's text is wrapped in the box, not laid out as one line
// (which froze the window for minutes); the progress shows in the bar.
void MainFormBitmapHexTest::largePictureIsWrappedAndShowsProgress() {
  Fixture f;
  f.make();
  QVERIFY(f.page(3));
  const QString file = f.path("large.bmp");
  QVERIFY(pictureOf(480, 400, [](int x, int y) {
            return (x ^ y) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
          }).save(file, "BMP"));
  auto* bar = f.get<QProgressBar>("SearchBar");
  int shownValues = 0, maximum = 0;
  QObject context;
  QObject::connect(bar, &QProgressBar::valueChanged, &context, [&](int value) {
    if (bar->isVisible() && value > 0) ++shownValues;
    maximum = bar->maximum();
  });
  f.prompter.pushFile(file);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out).size(), 480 * 400 / 4);
  QCOMPARE(maximum, 400);
  QCOMPARE(shownValues, 400);
  QVERIFY(bar->isHidden());
  out->viewport()->repaint();
  const QTextLayout* layout = out->document()->firstBlock().layout();
  QVERIFY(layout->lineCount() > 100);
  QVERIFY(layout->lineAt(0).naturalTextWidth() <= out->viewport()->width());
}

// "cancel" ends a running conversion at once: the text keeps what it held.
void MainFormBitmapHexTest::conversionCanBeCancelled() {
  Fixture f;
  f.make();
  QVERIFY(f.page(3));
  const QString file = f.path("tall.bmp");
  QVERIFY(pictureOf(64, 600, [](int, int) { return qRgb(0, 0, 0); }).save(file, "BMP"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  out->setPlainText("ABCD");
  auto* cancel = f.button("cmdCancelBmp");
  QVERIFY(!cancel->isEnabled());
  auto* bar = f.get<QProgressBar>("SearchBar");
  int stoppedAt = -1;
  QObject context;
  QObject::connect(bar, &QProgressBar::valueChanged, &context, [&](int value) {
    if (value == 10 && stoppedAt < 0) {
      stoppedAt = value;
      QVERIFY(quendal::testing::click(cancel));
    }
  });
  f.prompter.pushFile(file);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QCOMPARE(stoppedAt, 10);
  QCOMPARE(bar->value(), 10);  // no row after the click
  QCOMPARE(quendal::boxText(out), QString("ABCD"));
  QVERIFY(bar->isHidden());
  QVERIFY(!cancel->isEnabled());
  QVERIFY(f.button("cmdOpenBmp")->isEnabled());
  QCOMPARE(f.form->runningJob(), quendal::Job::None);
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
