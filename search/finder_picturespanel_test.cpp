// The "find pictures" panel driven with real clicks and keys over the demo
// fullflash: the scan in the background, the list against the finder's own
// result, a click and Return on a region, cancel, and the panel destroyed
// in the middle of a scan.
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/flashfile.h"
#include "core/mathconv.h"
#include "demo/demoflash.h"
#include "search/finder_picturespanel.h"
#include "search/finderlogic.h"

using quendal::PicturesPanel;

namespace {

const demo::DemoFlash& demoFlash() {
  static const demo::DemoFlash flash = [] {
    demo::DemoFlash d;
    if (!demo::buildDemoFlash(d).ok()) qFatal("the demo fullflash could not be built");
    return d;
  }();
  return flash;
}

std::vector<finder::ByteRange> listedRanges() {
  std::vector<finder::ByteRange> ranges;
  for (const demo::PlacedPicture& p : demoFlash().pictures) {
    if (p.detectRow != 0) ranges.push_back({p.offset, p.offset + p.bytes.size()});
  }
  return ranges;
}

template <typename T>
T* child(QWidget& panel, const char* name) {
  T* w = panel.findChild<T*>(name);
  if (!w) qFatal("no control %s", name);
  return w;
}

}  // namespace

class PicturesPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void scanListsTheRegionsBestFirstAndAClickChoosesOne();
  void cancelEndsTheScanWithNothingListed();
  void destroyedDuringAScan();
  void anotherImageDuringAScan();
  void aFileCutShortShowsItsErrorInsteadOfRegions();
};

void PicturesPanelTest::scanListsTheRegionsBestFirstAndAClickChoosesOne() {
  const auto& image = demoFlash().image;
  const std::vector<finder::ByteRange> excluded = listedRanges();
  const auto expected = finder::findPictures(image, excluded);
  QVERIFY(expected.ok());
  QVERIFY(expected->size() >= 2);

  PicturesPanel panel(image);
  panel.setExcluded(excluded);
  panel.resize(400, 300);
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  auto* find = child<QPushButton>(panel, "cmdFindPictures");
  auto* cancel = child<QPushButton>(panel, "cmdCancelPictures");
  auto* bar = child<QProgressBar>(panel, "barFindPictures");
  auto* list = child<QTreeWidget>(panel, "lstPictures");
  QVERIFY(find->isEnabled());
  QVERIFY(!cancel->isEnabled());

  QSignalSpy ended(&panel, &PicturesPanel::scanEnded);
  QTest::mouseClick(find, Qt::LeftButton);
  QVERIFY(panel.scanning());
  QVERIFY(!find->isEnabled());
  QVERIFY(cancel->isEnabled());
  QVERIFY(ended.wait(20000));
  QVERIFY(!panel.scanning());
  QVERIFY(find->isEnabled());
  QVERIFY(!cancel->isEnabled());
  QCOMPARE(bar->value(), bar->maximum());

  QCOMPARE(list->topLevelItemCount(), static_cast<int>(expected->size()));
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const finder::Region& r = (*expected)[static_cast<size_t>(i)];
    const QTreeWidgetItem* item = list->topLevelItem(i);
    QCOMPARE(item->text(0), QString::fromStdString(core::hexOffset(r.offset)));
    QCOMPARE(item->text(1), QString::number(r.width));
    QCOMPARE(item->text(2), QString::number(r.rows));
    QCOMPARE(item->text(3), QString::number(r.score, 'f', 2));
    // The score in words, as the row's tip wherever the mouse rests on it.
    for (int column = 0; column < list->columnCount(); ++column)
      QCOMPARE(item->toolTip(column), quendal::savingInWords(r.score, r.width));
  }

  QSignalSpy chosen(&panel, &PicturesPanel::regionChosen);
  const QRect second = list->visualItemRect(list->topLevelItem(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen[0][0].toULongLong(), (*expected)[1].offset);
  QCOMPARE(chosen[0][1].toInt(), (*expected)[1].width);
  QCOMPARE(chosen[0][2].toInt(), (*expected)[1].rows);

  // Up to the best region, then Return on it.
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(chosen.count(), 2);
  QCOMPARE(chosen[1][0].toULongLong(), (*expected)[0].offset);
  QCOMPARE(chosen[1][1].toInt(), (*expected)[0].width);
  QCOMPARE(chosen[1][2].toInt(), (*expected)[0].rows);
}

void PicturesPanelTest::cancelEndsTheScanWithNothingListed() {
  PicturesPanel panel(demoFlash().image);
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  auto* find = child<QPushButton>(panel, "cmdFindPictures");
  auto* cancel = child<QPushButton>(panel, "cmdCancelPictures");
  auto* list = child<QTreeWidget>(panel, "lstPictures");
  QSignalSpy ended(&panel, &PicturesPanel::scanEnded);
  QTest::mouseClick(find, Qt::LeftButton);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QCOMPARE(ended.count(), 1);  // at once, without waiting for the scan's thread
  QVERIFY(!panel.scanning());
  QCOMPARE(list->topLevelItemCount(), 0);
  QVERIFY(panel.regions().empty());
  QCOMPARE(child<QLabel>(panel, "lblFindPictures")->text(), QString("cancelled"));
  QCOMPARE(child<QProgressBar>(panel, "barFindPictures")->value(), 0);
  QVERIFY(find->isEnabled());
  QVERIFY(!cancel->isEnabled());

  // A scan after the cancelled one runs to its end.
  QTest::mouseClick(find, Qt::LeftButton);
  QVERIFY(ended.wait(20000));
  QCOMPARE(list->topLevelItemCount(), static_cast<int>(panel.regions().size()));
  QVERIFY(!panel.regions().empty());
}

void PicturesPanelTest::destroyedDuringAScan() {
  auto* panel = new PicturesPanel(demoFlash().image);
  panel->show();
  QTest::mouseClick(child<QPushButton>(*panel, "cmdFindPictures"), Qt::LeftButton);
  QVERIFY(panel->scanning());
  delete panel;
  // Whatever the worker posted before it ended must not reach the dead panel
  // (its worker has ended, so all of that is queued by now).
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Another image while a scan runs: that scan's result never shows, and
// the next scan is of the new image.
void PicturesPanelTest::anotherImageDuringAScan() {
  PicturesPanel panel(demoFlash().image);
  panel.show();
  QSignalSpy ended(&panel, &PicturesPanel::scanEnded);
  QTest::mouseClick(child<QPushButton>(panel, "cmdFindPictures"), Qt::LeftButton);
  QVERIFY(panel.scanning());
  const std::vector<uint8_t> blank(64 * 1024, 0);
  panel.setImage(blank);
  QVERIFY(!panel.scanning());
  // The worker has ended: what it posted is queued and delivered now.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCOMPARE(ended.count(), 0);
  QVERIFY(panel.regions().empty());
  QCOMPARE(child<QTreeWidget>(panel, "lstPictures")->topLevelItemCount(), 0);

  QTest::mouseClick(child<QPushButton>(panel, "cmdFindPictures"), Qt::LeftButton);
  QVERIFY(ended.wait(10000));
  QVERIFY(panel.regions().empty());  // blank flash holds no picture
  QVERIFY(child<QPushButton>(panel, "cmdFindPictures")->isEnabled());
}

// The fullflash cut short after it was mapped, before the scan: the pages
// past the new end read as zeros, and the panel says so rather than listing
// regions found in them.
void PicturesPanelTest::aFileCutShortShowsItsErrorInsteadOfRegions() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const std::string path = dir.filePath("flash.bin").toStdString();
  const auto& image = demoFlash().image;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  core::MappedFile file;
  QVERIFY(file.open(path).ok());
  PicturesPanel panel(file.bytes());
  panel.setUnchangedCheck([&file] { return file.checkUnchanged(); });
  panel.show();
  QVERIFY(::truncate(path.c_str(), 4096) == 0);
  QSignalSpy ended(&panel, &PicturesPanel::scanEnded);
  QTest::mouseClick(child<QPushButton>(panel, "cmdFindPictures"), Qt::LeftButton);
  QVERIFY(ended.wait(20000));
  QVERIFY(panel.regions().empty());
  QCOMPARE(child<QTreeWidget>(panel, "lstPictures")->topLevelItemCount(), 0);
  QCOMPARE(
      child<QLabel>(panel, "lblFindPictures")->text(),
      QString::fromStdString("the file " + path + " has changed (cut short) while it was read"));
}

QTEST_MAIN(PicturesPanelTest)
#include "finder_picturespanel_test.moc"
