// The window on a screen smaller than its design: twice the scale on the
// test platform's screen, as a user with QT_SCALE_FACTOR=2 on a small
// monitor has it. The window fits the screen and every control can still be
// reached, by scrolling the page.
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/workbench.h"
#include "testing/editorwindowtest.h"

using namespace wintest;

class MainFormSmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    prepareApplication();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(screen.width() < 714 || screen.height() < 508,
             qPrintable(QStringLiteral("a screen of %1 x %2 is not small")
                            .arg(screen.width())
                            .arg(screen.height())));
  }
  void theWindowFitsAndItsControlsScrollIntoReach();
};

void MainFormSmallScreenTest::theWindowFitsAndItsControlsScrollIntoReach() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.start({f.flash, f.detect});
  const QRect screen = w.form->screen()->availableGeometry();
  QVERIFY2(screen.contains(w.form->frameGeometry()),
           qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                          .arg(w.form->frameGeometry().width())
                          .arg(w.form->frameGeometry().height())
                          .arg(w.form->frameGeometry().x())
                          .arg(w.form->frameGeometry().y())));
  // The controls keep their design places on the page.
  auto* saveAs = w.get<QAbstractButton>("cmd_saveFile");
  QCOMPARE(saveAs->size(), QSize(113, 25));
  QVERIFY(!unreachable(saveAs, saveAs->rect().center()).isEmpty());  // beyond the window's edge
  // Scrolled to with the page's bar, it is clicked as anywhere.
  auto* page = w.get<QScrollArea>("formScroller");
  QVERIFY(page);
  QScrollBar* bar = page->horizontalScrollBar();
  QVERIFY(bar->isVisible());
  while (!unreachable(saveAs, saveAs->rect().center()).isEmpty() && bar->value() < bar->maximum())
    mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 3, bar->height() / 2));
  w.prompter.clearShown();
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.shown().size(), size_t(1));
  QCOMPARE(w.prompter.shown()[0].kind, ui::ScriptedPrompter::Shown::File);
  // The tree and its element, at the page's other corner.
  while (bar->value() > 0)
    mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, bar->height() / 2));
  w.clickNode(2);
  QCOMPARE(w.form->lastShownNode(), 2);

  // Its workbench fits the screen too, and draws and applies as anywhere.
  keyClick(w.get<QWidget>("TreeView1"), Qt::Key_Return);
  editor::Workbench* bench = w.form->workbenchOf(2);
  QVERIFY(bench);
  QVERIFY(QTest::qWaitForWindowExposed(bench));
  QTRY_VERIFY(QApplication::activeWindow() == bench);
  QVERIFY2(screen.contains(bench->frameGeometry()),
           qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                          .arg(bench->frameGeometry().width())
                          .arg(bench->frameGeometry().height())
                          .arg(bench->frameGeometry().x())
                          .arg(bench->frameGeometry().y())));
  QWidget* canvas = bench->canvas();
  const int z = bench->zoom();
  QVERIFY(unreachable(canvas, QPoint(z / 2, z / 2)).isEmpty());
  mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(z / 2, z / 2));  // pixel (0, 0) white
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(w.row(2).strErkennung, std::string("700F0FF0"));
}

int main(int argc, char** argv) {
  // Before the application exists: it reads the scale once.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  MainFormSmallScreenTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "mainform_smallscreen_test.moc"
