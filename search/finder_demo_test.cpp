// The whole way from a picture that no detect file lists to an element that
// the editor's command line finds, on the demo, as a user goes it in the
// finder: "finder..." (on the tab row), "find pictures", a click on the region, "add as
// element...", Return in its dialog, Ctrl+S. Six actions from the window as
// it starts, each where a user can act, the dialog the program's own;
// sorvane-cli scan
// then finds the picture where the region starts: at its first row with ink
// (the clock lies on zero bytes, so its blank rows are the margin's).
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "core/mathconv.h"
#include "demo/demoflash.h"
#include "search/finder_picturespanel.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"

using quendal::FinderWindow;

class FinderDemoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void unlistedPictureBecomesAScannedElementInSixActions();
};

void FinderDemoTest::unlistedPictureBecomesAScannedElementInSixActions() {
  demo::DemoFlash demo;
  QVERIFY(demo::buildDemoFlash(demo).ok());
  const demo::PlacedPicture* clock = nullptr;
  for (const demo::PlacedPicture& p : demo.pictures)
    if (p.label == "Alarm clock") clock = &p;
  QVERIFY(clock && clock->group.empty());  // the detect file leaves it out

  namespace t = quendal::testing;
  t::WindowFixture f;
  const QString flash = f.write(
      "demo-fullflash.bin",
      QByteArray(reinterpret_cast<const char*>(demo.image.data()), qsizetype(demo.image.size())));
  const QString detect = f.write("demo-detect.txt", QByteArray::fromStdString(demo.detectFile));
  // The window as it starts, with the program's own dialogs.
  f.makeWithDialogs({flash, detect});
  QCOMPARE(f.get<QTabWidget>("SSTab1")->currentIndex(), 1);  // "Detectfile Edit"

  // 1: "finder...", which every page shows.
  QVERIFY(f.clickOn("cmdFinderTabs"));
  FinderWindow* finder = f.form->finderWindow();
  QVERIFY(finder && t::becomesActive(finder));
  auto* panel = finder->findChild<quendal::PicturesPanel*>("finderPicturesPanel");
  QVERIFY(panel && panel->isVisible());  // the first of the finder's panels

  // 2: "find pictures", then the scan in the background.
  QSignalSpy ended(panel, &quendal::PicturesPanel::scanEnded);
  QVERIFY(t::click(panel->findChild<QPushButton*>("cmdFindPictures")));
  QVERIFY(ended.wait(60000));
  // None of the pictures the detect file lists is among the regions.
  QVERIFY(!panel->regions().empty());
  for (const finder::Region& r : panel->regions()) {
    for (const demo::PlacedPicture& p : demo.pictures) {
      if (p.group.empty()) continue;
      QVERIFY2(
          r.offset >= p.offset + p.bytes.size() ||
              p.offset >= r.offset + static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.rows),
          qPrintable(QString::fromStdString(p.label + " listed at " + core::hexOffset(r.offset))));
    }
  }

  // 3: a click on the region at the clock's first row with ink.
  const size_t width = static_cast<size_t>(clock->bytesPerRow);
  size_t firstInk = 0;
  while (clock->bytes.find_first_not_of('\0', firstInk) >= firstInk + width) firstInk += width;
  const uint64_t start = clock->offset + firstInk;
  auto* list = panel->findChild<QTreeWidget*>("lstPictures");
  QTreeWidgetItem* region = nullptr;
  const QString at = QString::fromStdString(core::hexOffset(start));
  for (int i = 0; i < list->topLevelItemCount() && region == nullptr; ++i)
    if (list->topLevelItem(i)->text(0) == at) region = list->topLevelItem(i);
  QVERIFY2(region, qPrintable("no region listed at " + at));
  QCOMPARE(region->text(1), QString::number(clock->bytesPerRow));
  list->scrollToItem(region);  // the list shows the best first; the user scrolls
  QVERIFY(t::click(list->viewport(), list->visualItemRect(region).center()));
  QCOMPARE(finder->view()->band().offset, quint64{start});
  QCOMPARE(finder->view()->rowWidth(), clock->bytesPerRow);

  // 4 and 5: "add as element...", and Return on its proposals. The dialog
  // comes up over the finder, as its child.
  QWidget* dialogParent = nullptr;
  t::whenDialogShows([&](QWidget* dialog) {
    dialogParent = dialog->parentWidget();
    if (!t::pressKey(Qt::Key_Return)) dialog->close();
  });
  QVERIFY(t::click(finder->findChild<QPushButton*>("finderAddElement")));
  QCOMPARE(dialogParent, static_cast<QWidget*>(finder));
  QVERIFY(f.form->detectChangesUnsaved());

  // 6: Ctrl+S: the finder has the focus back, and saves the open detect file.
  QVERIFY(t::becomesActive(finder));
  QVERIFY(t::pressKey(Qt::Key_S, Qt::ControlModifier));
  QVERIFY(!f.form->detectChangesUnsaved());
  QVERIFY(f.read(detect).contains(at.toLatin1()));

  QProcess scan;
  scan.start(QStringLiteral(SORVANE_CLI), {"scan", flash, detect});
  QVERIFY(scan.waitForFinished(60000));
  QCOMPARE(scan.exitCode(), 0);
  const QString out = QString::fromUtf8(scan.readAllStandardOutput());
  const QString line = QStringLiteral("\tPicture at %1\t%2").arg(at, at);
  QVERIFY2(out.contains(line), qPrintable(out));
}

QTEST_MAIN(FinderDemoTest)
#include "finder_demo_test.moc"
