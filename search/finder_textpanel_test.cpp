// The finder's text box driven as a user drives it: typing lists every hit
// under every shift with its count, and a click or Return on a hit names
// its offset and length.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/finder_textpanel.h"

using quendal::TextHitsPanel;

namespace {

void put(std::vector<uint8_t>& image, size_t at, const std::string& text, int shift) {
  for (size_t i = 0; i < text.size(); ++i)
    image[at + i] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + shift);
}

// The panel shown, and its three controls.
struct Panel {
  TextHitsPanel panel;
  QLineEdit* text = nullptr;
  QLabel* count = nullptr;
  QTreeView* list = nullptr;
  explicit Panel(std::span<const uint8_t> image) {
    panel.resize(500, 400);
    panel.setImage(image);
    panel.show();
    text = panel.findChild<QLineEdit*>("textHitsText");
    count = panel.findChild<QLabel*>("textHitsCount");
    list = panel.findChild<QTreeView*>("textHitsList");
  }
  QString cell(int row, int column) const {
    return list->model()->index(row, column).data().toString();
  }
  // Types into the box and waits for the list of what it holds then.
  bool type(const QString& keys) {
    text->setFocus();
    QTest::keyClicks(text, keys);
    return QTest::qWaitFor([this] { return !panel.searching(); }, 10000);
  }
};

}  // namespace

class FinderTextPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void typingListsEveryHitUnderEveryShift();
  void clickOrReturnChoosesAHit();
  void manyHitsAreCappedAndANewImageIsSearched();
  void aSearchOfALargeImageNeverHoldsUpTyping();
};

void FinderTextPanelTest::typingListsEveryHitUnderEveryShift() {
  std::vector<uint8_t> image(4096, 0x00);
  put(image, 0x10, "Hello", 0);
  put(image, 0x200, "xx Hello there", -32);  // the codes 32 lower
  put(image, 0xFFB, "Hello", 7);             // ends with the last byte
  Panel p({image.data(), image.size()});
  QVERIFY(p.text && p.count && p.list);
  QCOMPARE(p.count->text(), QString());

  QVERIFY(p.type("Hel"));
  QCOMPARE(p.count->text(), QString("3 hits"));
  QVERIFY(p.type("lo"));
  QCOMPARE(p.count->text(), QString("3 hits"));
  QCOMPARE(p.list->model()->rowCount(), 3);
  const QString rows[3][3] = {
      {"0x10", "0", QString::fromUtf8("••••••••Hello••••••••")},
      {"0x203", "-32", QString::fromUtf8("     xx Hello there  ")},
      {"0xFFB", "7", QString::fromUtf8("••••••••Hello")},
  };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) QCOMPARE(p.cell(r, c), rows[r][c]);
  }
  // One more letter and no hit is left.
  QVERIFY(p.type("!"));
  QCOMPARE(p.count->text(), QString("no hits"));
  QCOMPARE(p.list->model()->rowCount(), 0);
  // Back to "Hello", then an empty box: nothing listed, nothing said.
  QTest::keyClick(p.text, Qt::Key_Backspace);
  QVERIFY(QTest::qWaitFor([&] { return !p.panel.searching(); }, 10000));
  QCOMPARE(p.count->text(), QString("3 hits"));
  p.text->selectAll();
  QTest::keyClick(p.text, Qt::Key_Delete);
  QVERIFY(QTest::qWaitFor([&] { return !p.panel.searching(); }, 10000));
  QCOMPARE(p.count->text(), QString());
  QCOMPARE(p.list->model()->rowCount(), 0);
}

void FinderTextPanelTest::clickOrReturnChoosesAHit() {
  std::vector<uint8_t> image(1000, 0xEE);
  put(image, 100, "abc", 0);
  put(image, 500, "abc", 40);
  put(image, 502, "abc", 42);  // 500..504 now count up: a third hit at 501
  Panel p({image.data(), image.size()});
  QSignalSpy chosen(&p.panel, &TextHitsPanel::hitChosen);
  QVERIFY(p.type("abc"));
  QCOMPARE(p.count->text(), QString("4 hits"));

  const QModelIndex second = p.list->model()->index(1, 0);
  QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, p.list->visualRect(second).center());
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen[0][0].value<quint64>(), quint64{500});
  QCOMPARE(chosen[0][1].toInt(), 3);

  // Down to the third, then Return.
  p.list->setFocus();
  QTest::keyClick(p.list, Qt::Key_Down);
  QTest::keyClick(p.list, Qt::Key_Return);
  QCOMPARE(chosen.count(), 2);
  QCOMPARE(chosen[1][0].value<quint64>(), quint64{501});
  QCOMPARE(chosen[1][1].toInt(), 3);
  // From the box, Down goes to the list, at its first row on a new list.
  QVERIFY(p.type("!"));
  QTest::keyClick(p.text, Qt::Key_Backspace);
  QVERIFY(QTest::qWaitFor([&] { return !p.panel.searching(); }, 10000));
  QVERIFY(p.text->hasFocus());
  QTest::keyClick(p.text, Qt::Key_Down);
  QVERIFY(p.list->hasFocus());
  QTest::keyClick(p.list, Qt::Key_Enter);
  QCOMPARE(chosen.count(), 3);
  QCOMPARE(chosen[2][0].value<quint64>(), quint64{100});
  // A click below the last row chooses nothing.
  QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {},
                    QPoint(5, p.list->viewport()->height() - 3));
  QCOMPARE(chosen.count(), 3);
}

void FinderTextPanelTest::manyHitsAreCappedAndANewImageIsSearched() {
  std::vector<uint8_t> image(30000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 200);
  Panel p({image.data(), image.size()});
  QVERIFY(p.type("a"));  // every byte is "a" under some shift
  QCOMPARE(p.count->text(), QString("more than 10000 hits"));
  QCOMPARE(p.list->model()->rowCount(), 10000);
  QCOMPARE(p.cell(9999, 0), QString("0x270F"));
  QCOMPARE(p.cell(9999, 1), QString("102"));

  // Another fullflash: the same text searched in it at once.
  std::vector<uint8_t> other(64, 0x00);
  put(other, 9, "a", 3);
  QSignalSpy finished(&p.panel, &TextHitsPanel::searchFinished);
  p.panel.setImage({other.data(), other.size()});
  QVERIFY(finished.wait(10000));
  // 0x00 is "a" under -97 as well.
  QCOMPARE(p.panel.found().hits.size(), size_t{64});
  QCOMPARE(p.cell(9, 0), QString("0x9"));
  QCOMPARE(p.cell(9, 1), QString("3"));
}

void FinderTextPanelTest::aSearchOfALargeImageNeverHoldsUpTyping() {
  // 64 MiB in which the text never occurs: each search reads all of it.
  std::vector<uint8_t> image(64u << 20);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 7) >> 3);
  put(image, image.size() - 10, "zq", 1);
  auto p = std::make_unique<Panel>(std::span<const uint8_t>(image.data(), image.size()));
  // Each letter after the delay, so that every one starts a search and the
  // next one stops it; only the last text's hits are listed.
  p->text->setFocus();
  const auto* delay = p->panel.findChild<QTimer*>("textHitsDelay");
  QVERIFY(delay != nullptr);
  for (const char* key : {"z", "q"}) {
    QTest::keyClicks(p->text, key);
    // The delay has run out (and started the search) when the timer stops.
    QVERIFY(QTest::qWaitFor([&] { return !delay->isActive(); }, 20000));
  }
  QVERIFY(QTest::qWaitFor([&] { return !p->panel.searching(); }, 20000));
  QCOMPARE(p->panel.found().hits.size(), size_t{1});
  QCOMPARE(p->cell(0, 0), QString("0x3FFFFF6"));
  // Return starts the search at once; the panel goes while it runs.
  QTest::keyClicks(p->text, "x");
  QTest::keyClick(p->text, Qt::Key_Return);
  QVERIFY(p->panel.searching());
  p.reset();
}

QTEST_MAIN(FinderTextPanelTest)
#include "finder_textpanel_test.moc"
