// "find similar" in the finder, driven as a user does: a band dragged over a
// picture lists the places where its bytes lie with at most the chosen share
// of them differing, fewest differing bits first; a click on one shows it as
// a band of the same rows; a band too short says so. The share is typed into
// its box and kept in the settings. The search runs off the window's thread:
// while it runs the window goes on, "cancel" ends it, and closing the
// program with one running waits for nothing.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <atomic>

#include "search/finder_similarpanel.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"

using quendal::FinderView;
using quendal::FinderWindow;
using quendal::SimilarPanel;
namespace q = quendal::testing;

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
// three bits changed, and one with three bytes changed (more than the two
// of its 24 that a tenth lets differ, as many as 15 % do).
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

QStringList listedTexts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// The finder over the flash, its similar panel in front, and the panel's
// controls.
struct Finder {
  FinderWindow* window = nullptr;
  FinderView* view = nullptr;
  SimilarPanel* panel = nullptr;
  QPushButton* find = nullptr;
  QPushButton* cancel = nullptr;
  QSpinBox* share = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* count = nullptr;
  QListWidget* list = nullptr;

  bool open(q::WindowFixture& f, const QString& flash) {
    f.make({flash});
    if (!f.clickOn("cmdFinderTabs")) return false;
    window = f.form->finderWindow();
    if (window == nullptr || !q::becomesActive(window)) return false;
    window->resize(1000, 700);
    view = window->view();
    panel = window->findChild<SimilarPanel*>("finderSimilarPanel");
    auto* tabs = window->findChild<QTabWidget*>("finderPanels");
    if (panel == nullptr || !q::showPage(tabs, tabs->indexOf(panel))) return false;
    find = panel->findChild<QPushButton*>("btnFindSimilar");
    cancel = panel->findChild<QPushButton*>("btnCancelSimilar");
    share = panel->findChild<QSpinBox*>("spnSimilarShare");
    bar = panel->findChild<QProgressBar*>("barFindSimilar");
    count = panel->findChild<QLabel*>("lblSimilarCount");
    list = panel->findChild<QListWidget*>("lstSimilar");
    return find && cancel && share && bar && count && list;
  }
  // A band over rows [top, bottom] of bytes [first, last] of the view.
  [[nodiscard]] bool band(int top, int first, int bottom, int last) const {
    const int z = view->zoom();
    auto at = [z](int row, int column) { return QPoint(column * 8 * z + z / 2, row * z + z / 2); };
    return q::drag(view, at(bottom, last), at(top, first));
  }
  // Clicks "find similar" and waits for the search to end.
  bool findAndWait() const {
    return q::click(find) && QTest::qWaitFor([&] { return !panel->searching(); });
  }
};

// A search that runs until it is told to stop, reporting half done.
SimilarPanel::Search endless(std::atomic<int>* running) {
  return [running](std::span<const uint8_t>, const std::string&, int, size_t,
                   const core::Progress& progress) {
    ++*running;
    while (progress(1, 2)) QThread::msleep(1);
    --*running;
    return std::vector<core::NearMatch>{{0x40, 1, 1}};
  };
}

}  // namespace

class FinderSimilarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void bandListsSimilarPlacesAndAClickShowsOne();
  void theShareIsTypedAndKept();
  void cancelEndsTheSearchAndTheWindowGoesOn();
};

void FinderSimilarTest::bandListsSimilarPlacesAndAClickShowsOne() {
  q::WindowFixture f;
  Finder finder;
  QVERIFY(finder.open(f, f.write("flash.bin", flashBytes())));
  finder.window->setRowWidth(kWidth);
  finder.window->showOffset(0x1200);
  QCOMPARE(finder.find->text(), QString("find similar"));
  QCOMPARE(finder.share->value(), 10);

  // One row of 4 bytes: too short.
  QVERIFY(finder.band(12, 0, 12, 3));
  QVERIFY(finder.findAndWait());
  QCOMPARE(finder.count->text(), QString("a band of 8 bytes or more"));
  QCOMPARE(finder.list->count(), 0);

  QVERIFY(finder.band(12, 0, 17, 3));
  QCOMPARE(finder.view->band(), (quendal::Band{kPicture, 6, kWidth}));
  QVERIFY(finder.findAndWait());
  QCOMPARE(finder.count->text(), QString("4 places"));
  QCOMPARE(listedTexts(finder.list),
           QStringList({"0x1230  0 bits", "0x2000  0 bits", "0x4000  1 bit", "0x3000  3 bits"}));
  QCOMPARE(finder.bar->value(), finder.bar->maximum());

  QVERIFY(q::click(finder.list->viewport(),
                   finder.list->visualItemRect(finder.list->item(3)).center()));
  QCOMPARE(finder.view->band(), (quendal::Band{0x3000, 6, kWidth}));
  QCOMPARE(finder.view->top(), quint64{0x3000});

  // The keyboard: up to the place above, and Return shows it as a click does.
  QVERIFY(q::pressKey(Qt::Key_Up));
  QVERIFY(q::pressKey(Qt::Key_Return));
  QCOMPARE(finder.view->band(), (quendal::Band{0x4000, 6, kWidth}));
  QCOMPARE(finder.view->top(), quint64{0x4000});
}

// 15 % lets three of the picture's 24 bytes differ: the copy at 0x5000
// joins. The share typed is the one the finder shows the next time.
void FinderSimilarTest::theShareIsTypedAndKept() {
  core::MemorySettingsStore kept;
  {
    q::WindowFixture f;
    Finder finder;
    QVERIFY(finder.open(f, f.write("flash.bin", flashBytes())));
    finder.window->selectRegion(kPicture, kWidth, 6);
    QVERIFY(q::click(finder.share));
    QTest::keyClick(finder.share, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(finder.share, QStringLiteral("15"));
    QCOMPARE(finder.share->value(), 15);
    QVERIFY(finder.findAndWait());
    QCOMPARE(listedTexts(finder.list),
             QStringList({"0x1230  0 bits", "0x2000  0 bits", "0x4000  1 bit", "0x3000  3 bits",
                          "0x5000  3 bits"}));
    QCOMPARE(f.settings.values["NearShare"], std::string("15"));
    kept = f.settings;
  }
  q::WindowFixture again;
  again.settings = kept;
  Finder finder;
  QVERIFY(finder.open(again, again.write("flash.bin", flashBytes())));
  QCOMPARE(finder.share->value(), 15);
}

void FinderSimilarTest::cancelEndsTheSearchAndTheWindowGoesOn() {
  std::atomic<int> running{0};
  {
    q::WindowFixture f;
    Finder finder;
    QVERIFY(finder.open(f, f.write("flash.bin", flashBytes())));
    finder.panel->setSearch(endless(&running));
    finder.window->selectRegion(kPicture, kWidth, 6);
    QVERIFY(q::click(finder.find));
    // The window goes on meanwhile: the progress comes, the box of the
    // share and the button wait, "cancel" may be clicked.
    QVERIFY(QTest::qWaitFor([&] { return finder.bar->value() == finder.bar->maximum() / 2; }));
    QVERIFY(!finder.find->isEnabled() && !finder.share->isEnabled());
    QCOMPARE(finder.count->text(), QString("searching..."));
    QVERIFY(q::click(finder.cancel));
    QCOMPARE(finder.count->text(), QString("cancelled"));
    QVERIFY(finder.find->isEnabled() && !finder.cancel->isEnabled());
    QCOMPARE(finder.list->count(), 0);
    QVERIFY(QTest::qWaitFor([&] { return running == 0; }));
    // Another, and during it another fullflash from the main window: the
    // panel lets go of the search, whose places were those of the old one.
    QVERIFY(q::click(finder.find));
    QVERIFY(QTest::qWaitFor([&] { return running == 1; }));
    const QString other = f.write("other.bin", QByteArray(4096, '\x22'));
    QVERIFY(q::activate(f.form.get()));
    QVERIFY(f.openFlash(other));
    QCOMPARE(finder.window->flashPath(), other);
    QVERIFY(!finder.panel->searching() && finder.find->isEnabled());
    QCOMPARE(finder.count->text(), QString());
    QVERIFY(QTest::qWaitFor([&] { return running == 0; }));
    QCOMPARE(finder.list->count(), 0);
    // Another, still running when the program ends.
    QVERIFY(q::activate(finder.window));
    QVERIFY(q::click(finder.find));
    QVERIFY(QTest::qWaitFor([&] { return running == 1; }));
  }
  QVERIFY(QTest::qWaitFor([&] { return running == 0; }));
}

QTEST_MAIN(FinderSimilarTest)
#include "finder_similarpanel_test.moc"
