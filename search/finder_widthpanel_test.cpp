// The width-guess panel driven with real clicks and keys: its region comes
// from the callback at each click, its list shows the best widths, and a
// click or Return on one emits it.
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "search/finder_widthpanel.h"
#include "testing/picturezoo.h"

using quendal::WidthGuessPanel;

class WidthGuessPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void clickGuessesAndAClickChooses();
  void returnChooses();
  void noPictureLikeWidth();
};

namespace {

QPushButton* button(WidthGuessPanel& panel) {
  return panel.findChild<QPushButton*>(QStringLiteral("btnGuessWidth"));
}
QListWidget* list(WidthGuessPanel& panel) {
  return panel.findChild<QListWidget*>(QStringLiteral("lstGuessedWidths"));
}

testing_support::ZooPicture zooPicture(const char* name) {
  for (const testing_support::ZooPicture& p : testing_support::pictureZoo())
    if (p.name == name) return p;
  return {};
}

}  // namespace

void WidthGuessPanelTest::clickGuessesAndAClickChooses() {
  WidthGuessPanel panel;
  panel.resize(240, 200);
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  QVERIFY(button(panel));
  QVERIFY(list(panel));
  QCOMPARE(button(panel)->text(), QStringLiteral("guess width"));

  // The region is asked for at the click: first a logo of 15 bytes a row,
  // then an icon of 5.
  std::vector<uint8_t> region = zooPicture("logo KESTREL 120x40").bytes;
  int asked = 0;
  panel.setRegionSource([&] {
    ++asked;
    return region;
  });
  QSignalSpy chosen(&panel, &WidthGuessPanel::widthChosen);
  QTest::mouseClick(button(panel), Qt::LeftButton);
  QCOMPARE(asked, 1);
  QVERIFY(!panel.listedWidths().empty());
  QVERIFY(panel.listedWidths().size() <= 5u);
  QCOMPARE(panel.listedWidths().front(), 15);
  QCOMPARE(list(panel)->count(), static_cast<int>(panel.listedWidths().size()));
  QVERIFY(list(panel)->item(0)->text().startsWith(QStringLiteral("15 bytes  ")));
  // The score in words, as the entry's tip.
  QVERIFY(list(panel)->item(0)->toolTip().startsWith(QStringLiteral("codes ")));
  QVERIFY(list(panel)->item(0)->toolTip().endsWith(
      QStringLiteral(" bits a byte shorter as a picture at width 15")));
  QCOMPARE(chosen.count(), 0);

  region = zooPicture("bell 40").bytes;
  QTest::mouseClick(button(panel), Qt::LeftButton);
  QCOMPARE(asked, 2);
  QCOMPARE(panel.listedWidths().front(), 5);
  QVERIFY(list(panel)->count() >= 2);
  // A click on the second entry applies that width.
  const QRect second = list(panel)->visualItemRect(list(panel)->item(1));
  QTest::mouseClick(list(panel)->viewport(), Qt::LeftButton, {}, second.center());
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen.at(0).at(0).toInt(), panel.listedWidths()[1]);
  const QRect first = list(panel)->visualItemRect(list(panel)->item(0));
  QTest::mouseClick(list(panel)->viewport(), Qt::LeftButton, {}, first.center());
  QCOMPARE(chosen.count(), 2);
  QCOMPARE(chosen.at(1).at(0).toInt(), 5);
}

void WidthGuessPanelTest::returnChooses() {
  WidthGuessPanel panel;
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  panel.setRegionSource([] { return zooPicture("gear 24").bytes; });
  QSignalSpy chosen(&panel, &WidthGuessPanel::widthChosen);
  QTest::mouseClick(button(panel), Qt::LeftButton);
  QCOMPARE(panel.listedWidths().front(), 3);
  list(panel)->setFocus();
  QTest::keyClick(list(panel), Qt::Key_Return);
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen.at(0).at(0).toInt(), 3);
  QTest::keyClick(list(panel), Qt::Key_Down);
  QTest::keyClick(list(panel), Qt::Key_Enter);
  QCOMPARE(chosen.count(), 2);
  QCOMPARE(chosen.at(1).at(0).toInt(), panel.listedWidths()[1]);
}

void WidthGuessPanelTest::noPictureLikeWidth() {
  WidthGuessPanel panel;
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  QSignalSpy chosen(&panel, &WidthGuessPanel::widthChosen);
  // Without a source, with erased flash and with code: the one line says so
  // and is not a width.
  for (int round = 0; round < 3; ++round) {
    if (round == 1) panel.setRegionSource([] { return testing_support::fill(8192, 0xFF, 6, 4); });
    if (round == 2) panel.setRegionSource([] { return testing_support::armCode(8192, 4); });
    QTest::mouseClick(button(panel), Qt::LeftButton);
    QVERIFY(panel.listedWidths().empty());
    QCOMPARE(list(panel)->count(), 1);
    QCOMPARE(list(panel)->item(0)->text(), QStringLiteral("no picture-like width"));
    const QRect line = list(panel)->visualItemRect(list(panel)->item(0));
    QTest::mouseClick(list(panel)->viewport(), Qt::LeftButton, {}, line.center());
    QTest::keyClick(list(panel), Qt::Key_Return);
    QCOMPARE(chosen.count(), 0);
  }
}

QTEST_MAIN(WidthGuessPanelTest)
#include "finder_widthpanel_test.moc"
