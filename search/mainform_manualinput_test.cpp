// Quendal's manual input page driven as a user drives it: verify, split,
// view and clear of the sample and of typed texts.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::rowIsWhite;
using quendal::testing::stripByte;

}  // namespace

// Each test builds its own window through the fixture, so texts, row widths and messages do not
// carry over from one test to the next.
class MainFormManualInputTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test. From then on Qt resolves its standard paths to test folders
  // instead of the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void manualVerifySplitViewClear();
  void manualSplitOfEmptyText();
  void manualRefusesABadRowWidth();
};

void MainFormManualInputTest::manualVerifySplitViewClear() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.page(2));
  auto* input = f.get<QPlainTextEdit>("txtInput");
  auto* length = f.get<QLabel>("lblLen2");
  const QString sample = quendal::boxText(input);
  // 400 hex digits, or 200 bytes, plus a line end of two characters. At width 8 the 200 bytes give
  // the 25 rows checked below.
  QCOMPARE(sample.size(), 402);
  QVERIFY(sample.endsWith("\r\n"));

  // view with width 8: 25 rows at pixel rows 5 to 29.
  f.line("txtZeilenumbruchManuell")->setText("8");
  QVERIFY(f.clickOn("cmdView"));
  const core::Surface& strip = f.strip();
  QVERIFY(rowIsWhite(strip, 4));
  for (int i = 0; i < 8; ++i)
    QCOMPARE(stripByte(strip, 5, i), sample.mid(2 * i, 2).toInt(nullptr, 16));
  // The last row starts at byte 24 * 8 = 192, so it shows digits 384 to 399, the last ones before
  // the line end.
  for (int i = 0; i < 8; ++i)
    QCOMPARE(stripByte(strip, 29, i), sample.mid(2 * (24 * 8 + i), 2).toInt(nullptr, 16));
  QVERIFY(rowIsWhite(strip, 30));
  // Pixel row 5 is drawn, yet its offset stays -1: the bytes come from the text box and have no
  // position in a file.
  QCOMPARE(form.rowOffsets()[5], int64_t{-1});

  // verify with width 7: 392 digits remain.
  f.line("txtZeilenumbruchManuell")->setText("7");
  QVERIFY(f.clickOn("cmdVerify"));
  // A row of 7 bytes takes 14 digits. The 400 digits hold 28 whole rows, 28 * 14 = 392; the rest
  // goes, along with the line end.
  QCOMPARE(quendal::boxText(input), sample.left(392));
  QCOMPARE(length->text(), QString("392"));

  // Split into 3: one row goes, three lines of 126 digits.
  f.line("txtSplitParts")->setText("3");
  QVERIFY(f.clickOn("cmdSplit"));
  // 392 is no multiple of 3, but one row of 14 less gives 378 = 3 * 126. The list also covers the
  // earlier clicks, so view and verify raised no message.
  QCOMPARE(f.messageTexts(), QStringList{QString::fromUtf8("zeile gelöscht")});
  const QString digits = sample.left(378);
  QCOMPARE(quendal::boxText(input), digits.left(126) + "\r\n" + digits.mid(126, 126) + "\r\n" +
                                        digits.mid(252, 126) + "\r\n");
  // The length counts line ends too: 378 + 3 * 2.
  QCOMPARE(length->text(), QString("384"));

  QVERIFY(f.clickOn("cmdCleartxtInput"));
  QCOMPARE(quendal::boxText(input), QString());
  QCOMPARE(length->text(), QString("0"));
}

void MainFormManualInputTest::manualSplitOfEmptyText() {
  Fixture f;
  f.make();
  QVERIFY(f.page(2));
  auto* input = f.get<QPlainTextEdit>("txtInput");
  QVERIFY(f.clickOn("cmdCleartxtInput"));
  f.line("txtSplitParts")->setText("3");
  QVERIFY(f.clickOn("cmdSplit"));
  // Zero characters divide evenly into three empty parts, so no row is dropped, and each part
  // still gets its line end.
  QCOMPARE(quendal::boxText(input), QString("\r\n\r\n\r\n"));
  QVERIFY(f.prompter.messages().empty());
  // Parts that cut a line end in two read back exactly.
  quendal::setBoxText(input, "ABC\r\nDEF");
  f.line("txtZeilenumbruchManuell")->setText("1");
  QVERIFY(f.clickOn("cmdSplit"));
  QCOMPARE(f.messageTexts(), QStringList{QString::fromUtf8("zeile gelöscht")});
  // The line end counts as text: 8 characters, less one row of 2, leave 6 for three parts of 2.
  // These are "AB", "C\r" and "\nD"; with a line end after each, the length is 12.
  QCOMPARE(quendal::boxText(input), QString("AB\r\nC\r\r\n\nD\r\n"));
  QCOMPARE(f.get<QLabel>("lblLen2")->text(), QString("12"));
}

void MainFormManualInputTest::manualRefusesABadRowWidth() {
  Fixture f;
  f.make();
  QVERIFY(f.page(2));
  auto* input = f.get<QPlainTextEdit>("txtInput");
  const QString before = quendal::boxText(input);
  f.line("txtZeilenumbruchManuell")->setText("0");
  QVERIFY(f.clickOn("cmdVerify"));
  QVERIFY(f.clickOn("cmdSplit"));
  QVERIFY(f.clickOn("cmdView"));
  QCOMPARE(quendal::boxText(input), before);
  QCOMPARE(f.prompter.messages().size(), size_t(3));
  // Pixel row 5 is the first one a view fills, so white here means that the refused view drew
  // nothing.
  QVERIFY(rowIsWhite(f.strip(), 5));
}

QTEST_MAIN(MainFormManualInputTest)
#include "mainform_manualinput_test.moc"
