// Quendal's hex string search page driven as a user drives it: the list of
// candidates, the search with one message per hit, and the search refused
// without a fullflash or during a visual search.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::runSearch;

}  // namespace

class MainFormTextSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void candidatesOfAText();
  void searchReportsEachHit();
  void searchWithoutFlashOrDuringVisualSearch();
  void searchOfAFlashCutShortSaysSoOnce();
};

void MainFormTextSearchTest::candidatesOfAText() {
  Fixture f;
  f.make();
  QVERIFY(f.page(4));
  auto* list = f.get<QListWidget>(QString::fromUtf8("ListMöglichkeiten"));
  f.line("txtSearchText")->setText("ab");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  QCOMPARE(list->count(), 231);
  QCOMPARE(list->item(0)->text(), QString("0001"));
  QCOMPARE(list->item(97)->text(), QString("6162"));
  QCOMPARE(list->item(230)->text(), QString("E6E7"));
  f.line("txtSearchText")->setText("A");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  QCOMPARE(list->count(), 231);  // cleared first
  QCOMPARE(list->item(0)->text(), QString("FFE0"));
}

void MainFormTextSearchTest::searchReportsEachHit() {
  Fixture f;
  f.make();
  QVERIFY(f.page(4));
  QByteArray bytes(100000, '\0');
  bytes.replace(0x1234, 2, "ab");
  bytes.replace(0x10, 2, "bc");        // shift +1
  bytes.replace(1998, 2, "\x02\x03");  // shift -95, across the first block end
  f.openFlash(f.write("flash.bin", bytes));
  f.line("txtSearchText")->setText("ab");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QCOMPARE(f.messageTexts(),
           (QStringList{"ja, Offset 0x7CE", "ja, Offset 0x1234", "ja, Offset 0x10"}));
  QCOMPARE(f.prompter.messages()[0].title, QString::fromUtf8(quendal::kProgramTitle));
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());

  // An empty list searches nothing; an empty text finds nothing.
  f.prompter.clearShown();
  f.get<QListWidget>(QString::fromUtf8("ListMöglichkeiten"))->clear();
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  f.line("txtSearchText")->setText("");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTextSearchTest::searchWithoutFlashOrDuringVisualSearch() {
  Fixture f;
  f.make();
  QVERIFY(f.page(4));
  f.line("txtSearchText")->setText("ab");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QStringList texts = f.messageTexts();
  QCOMPARE(texts.size(), 231);
  QCOMPARE(texts.count("noch nicht gesucht"), 231);

  f.prompter.clearShown();
  QByteArray bytes(4096, '\0');
  bytes.replace(100, 2, "ab");
  f.openFlash(f.write("flash.bin", bytes));
  bool barVisible = false;
  bool searchEnabled = true;
  runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      // The user looks at the hex search's page, then stops on the first.
      QVERIFY(f.page(4));
      searchEnabled = f.button("cmdtxtSuchen")->isEnabled();
      barVisible = f.get<QProgressBar>("SearchBar")->isVisible();
      QVERIFY(f.page(0));
      QVERIFY(quendal::testing::click(f.button("cmdStop")));
    }
  });
  texts = f.messageTexts();
  // The visual search blocks the hex search's button.
  QVERIFY(!searchEnabled);
  QCOMPARE(texts.count("noch nicht gesucht"), 0);
  QVERIFY(barVisible);  // the visual search's bar stays up
}

void MainFormTextSearchTest::searchOfAFlashCutShortSaysSoOnce() {
  Fixture f;
  f.make();
  QVERIFY(f.page(4));
  // 4 MiB; the text lies past the cut.
  QByteArray bytes(4 << 20, '\x11');
  bytes.replace(3 << 20, 2, "ab");
  const QString path = f.write("flash.bin", bytes);
  f.openFlash(path);
  f.line("txtSearchText")->setText("ab");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  // Runs at the search's first pump of events, after its first MiB: another
  // program cuts the file meanwhile.
  QTimer::singleShot(0, [&] { QVERIFY(QFile::resize(path, 3 << 19)); });
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QCOMPARE(f.messageTexts(),
           QStringList{"the file " + path + " has changed (cut short) while it was read"});
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());

  // The window goes on: the shorter file is searched as any other.
  f.prompter.clearShown();
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QVERIFY(f.messageTexts().empty());
}

QTEST_MAIN(MainFormTextSearchTest)
#include "mainform_textsearch_test.moc"
