// The finder on its own, over a host of the test's making: what a click, an
// added band and Ctrl+S ask of the host, and what the finder makes of its
// answers.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "search/finderhost.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "testing/scriptedprompter.h"
#include "testing/searchwindowtest.h"

namespace {

// Records what the finder asks; answers as the test says.
class FakeHost : public quendal::FinderHost {
 public:
  struct Added {
    QString group, label;
    std::string hex;
    int width = 0;
  };

  void setVisualSearchOffset(quint64 offset) override { offsets.push_back(offset); }
  QStringList detectGroupLabels() const override { return groups; }
  core::Result<int> addElementToGroup(const QString& groupLabel, const QString& label,
                                      const std::string& hex, int width) override {
    added.push_back({groupLabel, label, hex, width});
    if (!refusal.empty()) return core::Status::Error(refusal);
    return 7;
  }
  bool saveDetectFile() override {
    ++saves;
    return saveSucceeds;
  }
  const QString& erkennFilePath() const override { return path; }

  std::vector<quint64> offsets;
  QStringList groups{"Icons", "Logos"};
  std::vector<Added> added;
  std::string refusal;
  int saves = 0;
  bool saveSucceeds = true;
  QString path = QStringLiteral("/detect files/phone.txt");
};

}  // namespace

class FinderWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void clickAndBandGoToTheHost();
  void refusedBandIsShownAndKeepsTheProposedGroup();
  void ctrlSSavesThroughTheHost();

 private:
  QLabel* status() const { return window->findChild<QLabel*>(QStringLiteral("finderStatus")); }
  QPushButton* addButton() const {
    return window->findChild<QPushButton*>(QStringLiteral("finderAddElement"));
  }
  // The centre of byte column `column` on screen row `row`.
  QPoint at(int row, int column) const {
    const int z = window->view()->zoom();
    return {column * 8 * z + z / 2, row * z + z / 2};
  }
  // A band of 2 rows of 4 bytes at 0x100 (0x01..0x08), and the question of
  // "add as element..." answered by choice.
  void addBand(const ui::NewElementChoice& choice) {
    window->setRowWidth(4);
    window->showOffset(0x100);
    QVERIFY(quendal::testing::drag(window->view(), at(0, 0), at(1, 3)));
    QCOMPARE(window->view()->band(), (quendal::Band{0x100, 2, 4}));
    scripted->pushNewElement(choice);
    QVERIFY(quendal::testing::click(addButton()));
  }

  QTemporaryDir dir;
  std::unique_ptr<FakeHost> fake;
  std::unique_ptr<ui::ScriptedPrompter> scripted;
  quendal::FinderWindow* window = nullptr;
};

void FinderWindowTest::init() {
  QVERIFY(dir.isValid());
  QByteArray bytes(0x1000, '\0');
  bytes.replace(0x100, 8, QByteArray::fromHex("0102030405060708"));
  QFile flash(dir.filePath(QStringLiteral("flash.bin")));
  QVERIFY(flash.open(QIODevice::WriteOnly) && flash.write(bytes) == bytes.size());
  flash.close();
  fake = std::make_unique<FakeHost>();
  scripted = std::make_unique<ui::ScriptedPrompter>();
  window = new quendal::FinderWindow(*fake, *scripted);
  QVERIFY(window->openFlash(flash.fileName()));
  window->resize(1000, 700);
  QVERIFY(quendal::testing::activate(window));
}

void FinderWindowTest::cleanup() {
  delete window;
  window = nullptr;
  fake.reset();
  scripted.reset();
}

void FinderWindowTest::clickAndBandGoToTheHost() {
  FakeHost& host = *fake;
  window->showOffset(0x40);
  QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, at(3, 2));
  QCOMPARE(host.offsets, std::vector<quint64>{0x40 + 3 * 16});
  QCOMPARE(status()->text(), QStringLiteral("offset 0x70 put into the visual search's Offset box"));

  addBand({QStringLiteral("Two rows"), QStringLiteral("Logos")});
  QCOMPARE(scripted->shown().back().groups, host.groups);
  QCOMPARE(scripted->shown().back().proposedGroup, QString::fromUtf8(quendal::kFinderDefaultGroup));
  QCOMPARE(host.added.size(), size_t{1});
  QCOMPARE(host.added[0].group, QStringLiteral("Logos"));
  QCOMPARE(host.added[0].label, QStringLiteral("Two rows"));
  QCOMPARE(host.added[0].hex, std::string("0102030405060708"));
  QCOMPARE(host.added[0].width, 4);
  QCOMPARE(status()->text(), QStringLiteral("\"Two rows\" added to the group \"Logos\""));
  QCOMPARE(window->proposedGroup(), QStringLiteral("Logos"));
}

void FinderWindowTest::refusedBandIsShownAndKeepsTheProposedGroup() {
  FakeHost& host = *fake;
  host.refusal = "All 5000 rows of the detect file are in use; no element was added.";
  addBand({QStringLiteral("Two rows"), QStringLiteral("Logos")});
  QCOMPARE(host.added.size(), size_t{1});
  QCOMPARE(scripted->messages().back().text, QString::fromStdString(host.refusal));
  QCOMPARE(window->proposedGroup(), QString::fromUtf8(quendal::kFinderDefaultGroup));
  QVERIFY(!status()->text().contains(QStringLiteral("added")));
}

void FinderWindowTest::ctrlSSavesThroughTheHost() {
  FakeHost& host = *fake;
  QVERIFY(quendal::testing::pressKey(Qt::Key_S, Qt::ControlModifier));
  QCOMPARE(host.saves, 1);
  QCOMPARE(status()->text(), QStringLiteral("saved to ") + host.path);
  host.saveSucceeds = false;
  QVERIFY(quendal::testing::activate(window));
  QVERIFY(quendal::testing::pressKey(Qt::Key_S, Qt::ControlModifier));
  QCOMPARE(host.saves, 2);
  QCOMPARE(status()->text(), QStringLiteral("the detect file was not saved"));
}

QTEST_MAIN(FinderWindowTest)
#include "finderwindow_test.moc"
