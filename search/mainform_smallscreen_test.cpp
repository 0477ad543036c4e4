// Quendal's window on a screen smaller than its design: the 1600 x 1000
// test screen at a scale factor of 2 (CTest sets QT_SCALE_FACTOR), so 800 x
// 500 of the window's pixels. The window fits the screen, its controls keep
// their design places and are reached by scrolling.
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"

namespace {

using Fixture = quendal::testing::WindowFixture;
const QSize kDesign(874, 596);

}  // namespace

class MainFormSmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void windowFitsAndItsControlsScrollIntoReach();
  void finderFitsTheScreen();
};

void MainFormSmallScreenTest::windowFitsAndItsControlsScrollIntoReach() {
  namespace q = quendal::testing;
  Fixture f;
  quendal::MainForm& form = f.make();
  const QRect available = form.screen()->availableGeometry();
  QVERIFY2(available.width() < kDesign.width() && available.height() < kDesign.height(),
           "the test needs a screen smaller than the design (QT_SCALE_FACTOR=2)");
  QVERIFY2(available.contains(form.frameGeometry()),
           qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(form.frameGeometry().x())
                          .arg(form.frameGeometry().y())
                          .arg(form.frameGeometry().width())
                          .arg(form.frameGeometry().height())));
  // The controls stand where the design has them, on a canvas of its size.
  QCOMPARE(f.button("cmdOpenFuBu")->geometry(), QRect(728, 8, 137, 25));
  QCOMPARE(f.button("cmdOpenFuBu")->parentWidget()->size(), kDesign);

  // The save button at the page's lower right comes into view by the scroll
  // bars, and is clicked there.
  auto* area = f.get<QScrollArea>("MainFormScroll");
  QVERIFY(area);
  QPushButton* save = f.button("cmdSaveErkennfile");
  const auto inView = [&] {
    const QRect r(save->mapTo(area->viewport(), QPoint(0, 0)), save->size());
    return area->viewport()->rect().contains(r);
  };
  QVERIFY(!inView());
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    QVERIFY(bar->isVisible());
    const QPoint end = bar->orientation() == Qt::Vertical
                           ? QPoint(bar->width() / 2, bar->height() - 20)
                           : QPoint(bar->width() - 20, bar->height() / 2);
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i) QVERIFY(q::click(bar, end));
    QCOMPARE(bar->value(), bar->maximum());
  }
  QVERIFY(inView());
  f.prompter.pushFile(std::nullopt);
  QVERIFY(q::click(save));
  QCOMPARE(f.prompter.shown().size(), size_t(1));
  QVERIFY(f.prompter.shown()[0].file.save);
}

// The finder, too, opens no larger than the screen.
void MainFormSmallScreenTest::finderFitsTheScreen() {
  Fixture f;
  quendal::MainForm& form = f.make({f.write("flash.bin", QByteArray(4096, '\x5A'))});
  QVERIFY(quendal::testing::pressKey(Qt::Key_F, Qt::ControlModifier));
  QWidget* finder = form.finderWindow();
  QVERIFY(finder && finder->isVisible());
  const QRect available = form.screen()->availableGeometry();
  QVERIFY(finder->width() <= available.width() && finder->height() <= available.height());
}

QTEST_MAIN(MainFormSmallScreenTest)
#include "mainform_smallscreen_test.moc"
