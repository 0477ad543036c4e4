// "find similar" in the finder, driven with real mouse events: a band dragged
// over a picture lists the places where its bytes lie with at most a tenth
// of them differing, fewest differing bits first; a click on one shows it as
// a band of the same rows; a band too short says so.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include "search/finder_similarpanel.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"

using quendal::FinderView;
using quendal::FinderWindow;

namespace {

constexpr int kFlashSize = 0x10000;
constexpr int kPicture = 0x1230;  // 6 rows of 4 bytes
constexpr int kWidth = 4;
const QByteArray kPictureBytes = QByteArray::fromHex(
    "0FF08118"
    "3C3C3C3C"
    "FF0000FF"
    "81818181"
    "7E7E7E7E"
    "18244281");

// The picture, an exact copy, one with a bit changed, one with two bytes of
// three bits changed, and one with three bytes changed (more than the
// two of its 24 that may differ).
QByteArray flashBytes() {
  QByteArray bytes(kFlashSize, '\0');
  auto put = [&](int at, std::initializer_list<std::pair<int, int>> flips) {
    QByteArray copy = kPictureBytes;
    for (const auto& [index, mask] : flips) copy[index] = char(copy[index] ^ mask);
    bytes.replace(at, copy.size(), copy);
  };
  put(kPicture, {});
  put(0x4000, {{9, 0x08}});
  put(0x2000, {});
  put(0x3000, {{1, 0x03}, {20, 0x10}});
  put(0x5000, {{1, 0x01}, {9, 0x01}, {20, 0x01}});
  return bytes;
}

void drag(QWidget* widget, QPoint from, QPoint to) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(widget, QPoint(from.x(), from.y() + 1));
  QTest::mouseMove(widget, to);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

class FinderSimilarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void bandListsSimilarPlacesAndAClickShowsOne();
};

void FinderSimilarTest::bandListsSimilarPlacesAndAClickShowsOne() {
  quendal::testing::WindowFixture f;
  const QString flash = f.write("flash.bin", flashBytes());
  f.make({flash});
  f.button("cmdFinder")->click();
  FinderWindow* window = f.form->finderWindow();
  QVERIFY(window);
  window->resize(1000, 700);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  FinderView* view = window->view();
  window->setRowWidth(kWidth);
  window->showOffset(0x1200);
  const int z = view->zoom();
  auto at = [z](int row, int column) { return QPoint(column * 8 * z + z / 2, row * z + z / 2); };

  auto* tabs = window->findChild<QTabWidget*>("finderPanels");
  auto* panel = window->findChild<quendal::SimilarPanel*>("finderSimilarPanel");
  QVERIFY(tabs && panel);
  tabs->setCurrentWidget(panel);
  auto* find = panel->findChild<QPushButton*>("btnFindSimilar");
  auto* count = panel->findChild<QLabel*>("lblSimilarCount");
  auto* list = panel->findChild<QListWidget*>("lstSimilar");
  QVERIFY(find && count && list);
  QCOMPARE(find->text(), QString("find similar"));

  // One row of 4 bytes: too short.
  drag(view, at(12, 0), at(12, 3));
  QTest::mouseClick(find, Qt::LeftButton);
  QCOMPARE(count->text(), QString("a band of 8 bytes or more"));
  QCOMPARE(list->count(), 0);

  drag(view, at(17, 3), at(12, 0));
  QCOMPARE(view->band(), (quendal::Band{kPicture, 6, kWidth}));
  QVERIFY(find->isVisible() && find->isEnabled());
  QTest::mouseClick(find, Qt::LeftButton);
  QCOMPARE(count->text(), QString("4 places"));
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  QCOMPARE(texts,
           QStringList({"0x1230  0 bits", "0x2000  0 bits", "0x4000  1 bit", "0x3000  3 bits"}));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(3)).center());
  QCOMPARE(view->band(), (quendal::Band{0x3000, 6, kWidth}));
  QCOMPARE(view->top(), quint64{0x3000});
}

QTEST_MAIN(FinderSimilarTest)
#include "finder_similarpanel_test.moc"
