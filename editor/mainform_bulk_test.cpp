// The window with large files: a detect file's tree joins the view in one
// go, and a search over a large fullflash draws its progress bar at most once
// a frame while the bar's value follows every piece read.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "testing/editorwindowtest.h"

using namespace wintest;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

class MainFormBulkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void treeJoinsTheViewInOneGo();
  void searchDrawsTheProgressBarOncePerFrame();
};

void MainFormBulkTest::treeJoinsTheViewInOneGo() {
  QTemporaryDir dir;
  const QString detect = dir.path() + "/detect.txt";
  std::vector<DetectGroup> groups;
  for (int g = 0; g < 3; ++g) {
    DetectGroup group{"Group " + QString::number(g), {}};
    for (int e = 0; e < 40; ++e)
      group.elements.push_back({"E" + QString::number(g) + "." + QString::number(e),
                                QString(patternBytes(4, g * 40 + e).toHex().toUpper()), 2});
    groups.push_back(group);
  }
  writeDetectFile(detect, groups);
  Window w;
  w.start();
  auto* tree = w.get<QTreeWidget>("TreeView1");
  QSignalSpy inserted(tree->model(), &QAbstractItemModel::rowsInserted);
  w.prompter.pushFile(detect);
  w.click("cmd_openErkennfile");
  // One insertion of the top-level items, their children with them.
  QCOMPARE(inserted.count(), 1);
  QCOMPARE(inserted.at(0).at(1).toInt(), 0);
  QCOMPARE(inserted.at(0).at(2).toInt(), 2);
  QCOMPARE(tree->topLevelItemCount(), 3);
  for (int g = 0; g < 3; ++g) {
    QTreeWidgetItem* group = tree->topLevelItem(g);
    QCOMPARE(group, w.form->nodeItem(1 + g * 41));
    QCOMPARE(group->text(0), "Group " + QString::number(g));
    QVERIFY(group->isExpanded());
    QCOMPARE(group->childCount(), 40);
    for (int e = 0; e < 40; ++e) {
      QTreeWidgetItem* item = group->child(e);
      QCOMPARE(item, w.form->nodeItem(2 + g * 41 + e));
      QCOMPARE(item->text(0), "E" + QString::number(g) + "." + QString::number(e));
      QCOMPARE(item->data(0, Qt::UserRole + 2).toInt(), 4);
      QVERIFY(!item->icon(0).isNull());
    }
  }
}

void MainFormBulkTest::searchDrawsTheProgressBarOncePerFrame() {
  // 64 MiB of zero bytes (sparse) with the one picture near the end, so that
  // the search reads every piece of the file.
  QTemporaryDir dir;
  const qint64 size = qint64(64) << 20;
  const QString flash = dir.path() + "/flash.bin";
  const QByteArray picture = patternBytes(64, 3);
  writeFlash(flash, size, {{size - 4096, picture}});
  const QString detect = dir.path() + "/detect.txt";
  writeDetectFile(detect, {{"Logos", {{"Late", picture.toHex().toUpper(), 8}}}});
  Window w;
  w.settings.values = {{"Backupfile", flash.toStdString()}, {"ErkennFile", detect.toStdString()}};
  w.start();
  auto* bar = w.get<QProgressBar>("ProgressBar1");
  PaintCounter counter(bar);
  // Runs at every pump of the search: the value the bar holds there.
  std::vector<int> values;
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [&] {
    if (!bar->isHidden()) values.push_back(bar->value());
  });
  pump.start(0);
  QElapsedTimer clock;
  clock.start();
  w.click("cmdMultiSearch");
  const qint64 elapsed = clock.elapsed();
  pump.stop();
  QCOMPARE(w.form->statusText(), "searching elements...ok (1/1)");
  QCOMPARE(QString::fromStdString(w.row(2).strGefunden), "0x3FFF000");
  // The value follows every MiB read.
  for (size_t i = 1; i < values.size(); ++i) QVERIFY(values[i] >= values[i - 1]);
  std::vector<int> distinct = values;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  QVERIFY2(distinct.size() >= 64, qPrintable(QString::number(distinct.size())));
  // Drawn when it shows, then at most once per 16 ms.
  QVERIFY2(counter.paints <= 3 + elapsed / 16,
           qPrintable(QString("%1 paints in %2 ms").arg(counter.paints).arg(elapsed)));
  QVERIFY(bar->isHidden());
  QVERIFY(bar->updatesEnabled());
}

QTEST_MAIN(MainFormBulkTest)
#include "mainform_bulk_test.moc"
