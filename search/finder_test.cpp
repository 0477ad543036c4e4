// The finder window driven with real keys and mouse events: opening it from
// the visual search page and from the strip, pointing, the click into the
// offset box, the band dragged into the detect editor and saved, the width
// and zoom keys, the navigation, "go to", the tint, trim and copy hex, and a
// file larger than the scroll bar's int range.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "search/finder_picturespanel.h"
#include "search/finder_textpanel.h"
#include "search/finderview.h"
#include "search/finderwindow.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"

using quendal::FinderView;
using quendal::FinderWindow;
using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::detectFile;
using quendal::testing::drag;
using quendal::testing::runSearch;
using quendal::testing::stopAfter;

constexpr int kFlashSize = 0x10000;
// A 4-byte-wide picture of 6 rows at kPicture, blank rows around it.
constexpr int kPicture = 0x1230;
constexpr int kPictureWidth = 4;
const QByteArray kPictureBytes = QByteArray::fromHex(
    "0FF08118"
    "3C3C3C3C"
    "FF0000FF"
    "81818181"
    "7E7E7E7E"
    "18244281");

constexpr int kShiftedText = 0x3001;

QByteArray flashBytes() {
  QByteArray bytes(kFlashSize, '\0');
  bytes.replace(kPicture, kPictureBytes.size(), kPictureBytes);
  bytes[0x53] = static_cast<char>(0x5A);
  bytes[0x1075] = static_cast<char>(0xC3);
  // "Menu" with every code one higher, as some phones store their texts.
  bytes.replace(kShiftedText, 4, QByteArray("Nfov"));
  return bytes;
}

struct Finder {
  Fixture f;
  QString flash;
  QString detect;
  FinderWindow* window = nullptr;
  FinderView* view = nullptr;

  // The form with the fullflash and a detect file of one group, the finder
  // opened by its button at width 16, zoom 2, top 0.
  explicit Finder(bool withDetect = true) {
    flash = f.write("flash.bin", flashBytes());
    QStringList files{flash};
    if (withDetect) {
      detect = f.write("detect.txt", detectFile({"[Icons]", "{Old}", "00FF", "2"}));
      files << detect;
    }
    f.make(files);
    if (!f.clickOn("cmdFinderTabs")) return;
    window = f.form->finderWindow();
    if (window == nullptr) return;
    window->resize(1000, 700);
    if (!quendal::testing::becomesActive(window)) qWarning("the finder did not become active");
    view = window->view();
  }
  QLabel* label(const char* name) const {
    return window->findChild<QLabel*>(QString::fromUtf8(name));
  }
  QPushButton* button(const char* name) const {
    return window->findChild<QPushButton*>(QString::fromUtf8(name));
  }
  // The centre of bit `bit` (0 = leftmost pixel) of byte column `column` on
  // screen row `row`.
  QPoint at(int row, int column, int bit = 0) const {
    const int z = view->zoom();
    return {column * 8 * z + bit * z + z / 2, row * z + z / 2};
  }
};

void hover(QWidget* widget, QPoint pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void wheel(QWidget* widget, QPoint pos, int angle, Qt::KeyboardModifiers modifiers = {}) {
  QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

class FinderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void withoutFullflashTheButtonSaysSo();
  void buttonOpensOneWindowThatFollowsTheFullflash();
  void doubleClickOnTheStripOpensAtThatRow();
  void hoverNamesTheBitUnderTheMouse();
  void clickCopiesTheRowOffsetIntoTheOffsetBox();
  void draggedBandBecomesASavedElement();
  void widthKeysKeepTheByteUnderTheMouse();
  void widthKeysKeepTheBandsBytes();
  void zoomByCtrlWheelAndKeys();
  void navigationKeysWheelAndScrollBar();
  void ctrlGGoesToHexOrDecimal();
  void knownRangesTintExactlyTheirBytes();
  void trimAndCopyHex();
  void regionForPanels();
  void fileBeyondTheScrollBarsRange();
  void tintFollowsTheDetectEditorsTree();
  void textHitShowsItsBand();
  void guessedWidthIsApplied();
  void pictureScanNeverMakesTheUserWait();
  void wideRowsScrollSideways();
};

void FinderTest::withoutFullflashTheButtonSaysSo() {
  Fixture f;
  f.make();
  QVERIFY(f.page(0));
  QVERIFY(f.clickOn("cmdFinder"));
  QVERIFY(f.form->finderWindow() == nullptr);
  QCOMPARE(f.messageTexts(),
           QStringList{"No fullflash is open: open one with \"open fullflash\" first, then the "
                       "finder shows it."});
  QCOMPARE(f.prompter.messages().back().icon, ui::Icon::Information);
  QCOMPARE(f.prompter.messages().back().title, QString::fromUtf8(quendal::kProgramTitle));
}

void FinderTest::buttonOpensOneWindowThatFollowsTheFullflash() {
  Finder t;
  QVERIFY(t.window != nullptr);
  QVERIFY(t.window->isVisible());
  QVERIFY(t.window->isWindow());
  QCOMPARE(t.window->flashPath(), t.flash);
  QCOMPARE(t.window->flashBytes().size(), size_t{kFlashSize});
  QCOMPARE(t.label("finderTop")->text(), QStringLiteral("top row 0x0 of 0x10000 bytes"));
  // The button keeps clear of the page's controls.
  QCOMPARE(t.f.button("cmdFinder")->geometry(), QRect(16, 144, 105, 33));

  // A second request goes to the same window.
  t.f.form->openFinderAt(0x2000, 8);
  QCOMPARE(t.f.form->finderWindow(), t.window);
  QCOMPARE(t.view->top(), quint64{0x2000});
  QCOMPARE(t.view->rowWidth(), 8);

  // Another fullflash: the finder shows it from its start.
  QByteArray other(300, '\x11');
  const QString second = t.f.write("other.bin", other);
  QVERIFY(quendal::testing::activate(t.f.form.get()));  // back in the main window
  QVERIFY(t.f.openFlash(second));
  QCOMPARE(t.window->flashPath(), second);
  QCOMPARE(t.window->flashBytes().size(), size_t{300});
  QCOMPARE(t.view->top(), quint64{0});
}

void FinderTest::doubleClickOnTheStripOpensAtThatRow() {
  Fixture f;
  const QString flash = f.write("flash.bin", flashBytes());
  MainForm& form = f.make({flash});
  f.line("txtZeilenumbruch")->setText("7");
  f.line("txtOffset")->setText("100");  // hex: the rows start at 0x100
  runSearch(f, stopAfter(f, 20));
  const qint64 fifth = form.rowOffsets()[5], twelfth = form.rowOffsets()[12];
  QVERIFY(fifth >= 0x100 && (fifth - 0x100) % 7 == 0);
  QCOMPARE(twelfth, fifth + 7 * 7);
  auto* strip = f.get<ui::SurfaceWidget>("outPic");
  QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  FinderWindow* finder = form.finderWindow();
  QVERIFY(finder != nullptr);
  QCOMPARE(finder->view()->rowWidth(), 7);
  QCOMPARE(finder->view()->top(), static_cast<quint64>(fifth));
  QVERIFY(finder->isVisible());

  // Again at another row: the same window goes there.
  QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
  QCOMPARE(form.finderWindow(), finder);
  QCOMPARE(finder->view()->top(), static_cast<quint64>(twelfth));
}

void FinderTest::hoverNamesTheBitUnderTheMouse() {
  Finder t;
  QCOMPARE(t.view->rowWidth(), 16);
  QCOMPARE(t.view->zoom(), 2);
  // 0x53: screen row 5, column 3; bit 1 from the left is bit number 6.
  hover(t.view, t.at(5, 3, 1));
  QCOMPARE(t.label("finderHover")->text(),
           QStringLiteral("offset 0x53  row 5  byte 3  bit 6  value 0x5A (90)"));
  // One byte to the right after Right: the rows start at 1, 17, ...
  QTest::keyClick(t.view, Qt::Key_Right);
  QCOMPARE(t.label("finderHover")->text(),
           QStringLiteral("offset 0x54  row 5  byte 3  bit 6  value 0x00 (0)"));
  // Right of the rows: nothing.
  hover(t.view, QPoint(16 * 16 + 3, 4));
  QCOMPARE(t.label("finderHover")->text(), QString());
}

void FinderTest::clickCopiesTheRowOffsetIntoTheOffsetBox() {
  Finder t;
  QTest::mouseClick(t.view, Qt::LeftButton, Qt::NoModifier, t.at(5, 9, 3));
  QCOMPARE(t.f.line("txtOffset")->text(), QStringLiteral("0x50"));
  QCOMPARE(t.label("finderStatus")->text(),
           QStringLiteral("offset 0x50 put into the visual search's Offset box"));
  t.window->showOffset(0x1230);
  QCOMPARE(t.view->top(), quint64{0x1230});
  QTest::mouseClick(t.view, Qt::LeftButton, Qt::NoModifier, t.at(2, 0));
  QCOMPARE(t.f.line("txtOffset")->text(), QStringLiteral("0x1250"));
  QVERIFY(t.view->band().empty());  // a click selects nothing
}

void FinderTest::draggedBandBecomesASavedElement() {
  Finder t;
  t.window->setRowWidth(kPictureWidth);
  QCOMPARE(t.f.get<QSpinBox>("finderWidth")->value(), kPictureWidth);
  t.window->showOffset(0x1200);
  // From the picture's last row up to its first: rows 12..17 of the view.
  QVERIFY(drag(t.view, t.at(17, 2), t.at(12, 0)));
  QCOMPARE(t.view->band(), (quendal::Band{kPicture, 6, kPictureWidth}));
  QCOMPARE(t.label("finderBand")->text(), QStringLiteral("band 0x1230..0x1247: 6 rows of 4 bytes"));
  QVERIFY(t.button("finderAddElement")->isEnabled());

  t.f.prompter.pushAcceptProposal();
  QVERIFY(quendal::testing::click(t.button("finderAddElement")));
  const ui::ScriptedPrompter::Shown asked = t.f.prompter.shown().back();
  QCOMPARE(asked.kind, ui::ScriptedPrompter::Shown::NewElement);
  QCOMPARE(asked.proposedLabel, QStringLiteral("Picture at 0x1230"));
  QCOMPARE(asked.proposedGroup, QStringLiteral("Found"));
  QCOMPARE(asked.groups, QStringList{"Icons"});
  QVERIFY(t.f.form->detectChangesUnsaved());
  QVERIFY(quendal::testing::itemByText(t.f.tree(), "Found") != nullptr);
  QVERIFY(quendal::testing::itemByText(t.f.tree(), "Picture at 0x1230") != nullptr);

  QCOMPARE(t.label("finderStatus")->text(),
           QStringLiteral("\"Picture at 0x1230\" added to the group \"Found\""));

  // The next one proposes the group used last; here it goes into "Icons".
  // It is a part of the picture just added: asked first, No adds nothing.
  QVERIFY(drag(t.view, t.at(13, 1), t.at(14, 1)));
  QCOMPARE(t.view->band(), (quendal::Band{kPicture + 4, 2, kPictureWidth}));
  const int nodes = t.f.form->nodeTree().count();
  t.f.prompter.pushAnswer(ui::Answer::No);
  QVERIFY(quendal::testing::click(t.button("finderAddElement")));
  QCOMPARE(t.f.prompter.shown().back().text,
           QStringLiteral("The band is the known element \"Picture at 0x1230\" already. Add it "
                          "as an element all the same?"));
  QCOMPARE(t.f.prompter.shown().back().byDefault, ui::Answer::No);
  QCOMPARE(t.f.form->nodeTree().count(), nodes);
  t.f.prompter.pushAnswer(ui::Answer::Yes);
  t.f.prompter.pushNewElement(ui::NewElementChoice{"Middle", "Icons"});
  QVERIFY(quendal::testing::click(t.button("finderAddElement")));
  QVERIFY(t.f.prompter.allAnswersUsed());
  QCOMPARE(t.f.prompter.shown().back().proposedGroup, QStringLiteral("Found"));
  QCOMPARE(t.window->proposedGroup(), QStringLiteral("Icons"));

  // Ctrl+S writes the tree onto the open detect file, and says so.
  QVERIFY(quendal::testing::becomesActive(t.window));
  QVERIFY(quendal::testing::pressKey(Qt::Key_S, Qt::ControlModifier));
  QVERIFY(!t.f.form->detectChangesUnsaved());
  QCOMPARE(t.label("finderStatus")->text(), "saved to " + t.detect);
  core::ElementTable table;
  core::NodeTree tree;
  QVERIFY(core::readDetectFile(QFile::encodeName(t.detect).toStdString(),
                               core::DetectVariant::SearchProgram, table, tree)
              .ok());
  bool picture = false, middle = false;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const int row = core::rowOfNode(tree, pos, core::DetectVariant::SearchProgram);
    if (tree.node(pos).text == "Picture at 0x1230") {
      picture = true;
      QCOMPARE(table.row(row).strErkennung, kPictureBytes.toHex().toUpper().toStdString());
      QCOMPARE(table.row(row).intZeilenumbruch, kPictureWidth);
      QCOMPARE(tree.node(tree.node(pos).parent).text, std::string("Found"));
    }
    if (tree.node(pos).text == "Middle") {
      middle = true;
      QCOMPARE(table.row(row).strErkennung, std::string("3C3C3C3CFF0000FF"));
      QCOMPARE(tree.node(tree.node(pos).parent).text, std::string("Icons"));
    }
  }
  QVERIFY(picture);
  QVERIFY(middle);
}

void FinderTest::widthKeysKeepTheByteUnderTheMouse() {
  Finder t;
  t.window->showOffset(0x1000);
  const QPoint mouse = t.at(7, 5, 2);
  hover(t.view, mouse);
  QCOMPARE(t.view->pointAt(mouse)->offset, quint64{0x1075});
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int width;
  };
  const Step steps[] = {
      {Qt::Key_Plus, Qt::NoModifier, 17},    {Qt::Key_Plus, Qt::ShiftModifier, 25},
      {Qt::Key_Minus, Qt::NoModifier, 24},   {Qt::Key_Underscore, Qt::ShiftModifier, 16},
      {Qt::Key_Minus, Qt::ShiftModifier, 8}, {Qt::Key_Equal, Qt::NoModifier, 9}};
  for (const Step& s : steps) {
    QTest::keyClick(t.view, s.key, s.modifiers);
    QCOMPARE(t.view->rowWidth(), s.width);
    QCOMPARE(t.f.get<QSpinBox>("finderWidth")->value(), s.width);
    const std::optional<quendal::PointedBit> p = t.view->pointAt(mouse);
    QVERIFY(p.has_value());
    QCOMPARE(p->offset, quint64{0x1075});
    QCOMPARE(p->screenRow, 7);
    QCOMPARE(p->column, std::min(5, s.width - 1));
    QVERIFY(t.label("finderHover")->text().startsWith("offset 0x1075  row "));
  }
  // The ends of the range, and the spin box (the mouse gone) keeping the top.
  for (int i = 0; i < 3; ++i) QTest::keyClick(t.view, Qt::Key_Minus, Qt::ShiftModifier);
  QCOMPARE(t.view->rowWidth(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(t.view, &leave);
  const quint64 top = t.view->top();
  t.f.get<QSpinBox>("finderWidth")->setValue(300);
  QCOMPARE(t.view->rowWidth(), 256);
  QCOMPARE(t.view->top(), top);
}

// +/- with a band: its start and its bytes stay (its rows follow the
// width), so "add as element..." takes what the band showed; back at the
// width it was selected with, it is the band again.
void FinderTest::widthKeysKeepTheBandsBytes() {
  namespace q = quendal::testing;
  Finder t;
  t.window->setRowWidth(kPictureWidth);
  t.window->showOffset(0x1200);
  QVERIFY(drag(t.view, t.at(12, 0), t.at(17, 2)));
  const quendal::Band picked{kPicture, 6, kPictureWidth};  // 24 bytes
  QCOMPARE(t.view->band(), picked);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int width;
    uint64_t rows;
  };
  const Step steps[] = {
      {Qt::Key_Plus, Qt::NoModifier, 5, 4},      {Qt::Key_Plus, Qt::NoModifier, 6, 4},
      {Qt::Key_Plus, Qt::ShiftModifier, 14, 1},  {Qt::Key_Plus, Qt::ShiftModifier, 22, 1},
      {Qt::Key_Plus, Qt::ShiftModifier, 30, 1},  {Qt::Key_Minus, Qt::ShiftModifier, 22, 1},
      {Qt::Key_Minus, Qt::ShiftModifier, 14, 1}, {Qt::Key_Minus, Qt::ShiftModifier, 6, 4},
      {Qt::Key_Minus, Qt::NoModifier, 5, 4},     {Qt::Key_Minus, Qt::NoModifier, 4, 6},
      {Qt::Key_Minus, Qt::NoModifier, 3, 8}};
  for (const Step& s : steps) {
    QVERIFY(q::press(t.view, s.key, s.modifiers));
    QCOMPARE(t.view->rowWidth(), s.width);
    QCOMPARE(t.view->band().offset, quint64{kPicture});
    QCOMPARE(t.view->band().rows, s.rows);
    QCOMPARE(t.window->regionBytes().size(), size_t(s.rows * uint64_t(s.width)));
  }
  QVERIFY(q::press(t.view, Qt::Key_Plus));
  QCOMPARE(t.view->band(), picked);
  // What is added is the band's bytes at its width.
  t.f.prompter.pushAcceptProposal();
  QVERIFY(q::click(t.button("finderAddElement")));
  const core::ElementTable& table = t.f.form->elementTable();
  QCOMPARE(
      QString::fromStdString(table.row(table.intRowCount).strErkennung),
      QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(t.window->flashBytes().data()) + kPicture, 24)
              .toHex()
              .toUpper()));
}

void FinderTest::zoomByCtrlWheelAndKeys() {
  Finder t;
  const QPoint mouse = t.at(3, 1);
  wheel(t.view, mouse, 120, Qt::ControlModifier);
  QCOMPARE(t.view->zoom(), 3);
  QTest::keyClick(t.view, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(t.view->zoom(), 4);
  QTest::keyClick(t.view, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(t.view->zoom(), 3);
  QCOMPARE(t.f.get<QSpinBox>("finderZoom")->value(), 3);
  QCOMPARE(t.view->rowWidth(), 16);  // Ctrl leaves the width
  wheel(t.view, mouse, 120 * 20, Qt::ControlModifier);
  QCOMPARE(t.view->zoom(), 16);
  wheel(t.view, mouse, -120 * 30, Qt::ControlModifier);
  QCOMPARE(t.view->zoom(), 1);
  QCOMPARE(t.view->top(), quint64{0});  // the zoom did not scroll

  // Crisp: at zoom 16 a bit is a 16 x 16 block, with the grid on its last
  // pixel column and row. Byte 0x53 = 0x5A: bit 1 (from the left) is set.
  t.window->showOffset(0x50);
  t.f.get<QSpinBox>("finderZoom")->setValue(16);
  const QImage image = t.view->image();
  const int x0 = 3 * 8 * 16 + 1 * 16, y0 = 0;
  for (int y = y0; y < y0 + 15; ++y)
    for (int x = x0; x < x0 + 15; ++x) QCOMPARE(image.pixel(x, y), core::toArgb(core::kBlack));
  QCOMPARE(image.pixel(x0 + 15, y0), core::toArgb(quendal::kFinderGridBit));
  QCOMPARE(image.pixel(x0, y0 + 15), core::toArgb(quendal::kFinderGridBit));
  QCOMPARE(image.pixel(x0 - 16, y0), core::toArgb(quendal::kStripBackground));  // bit 0: clear
}

void FinderTest::navigationKeysWheelAndScrollBar() {
  Finder t;
  const quint64 rows = static_cast<quint64>(t.view->visibleRows());
  QVERIFY(rows > 10);
  auto* scroll = t.window->findChild<QScrollBar*>("finderScroll");
  const auto press = [&](Qt::Key key) { QTest::keyClick(t.view, key); };
  press(Qt::Key_Down);
  QCOMPARE(t.view->top(), quint64{16});
  press(Qt::Key_PageDown);
  QCOMPARE(t.view->top(), 16 + 16 * rows);
  press(Qt::Key_Up);
  QCOMPARE(t.view->top(), 16 * rows);
  press(Qt::Key_PageUp);
  QCOMPARE(t.view->top(), quint64{0});
  press(Qt::Key_Up);
  QCOMPARE(t.view->top(), quint64{0});
  press(Qt::Key_End);
  QCOMPARE(t.view->top(), kFlashSize - 16 * rows);  // the last row at the bottom
  QCOMPARE(t.label("finderTop")->text(),
           QStringLiteral("top row 0x%1 of 0x10000 bytes")
               .arg(QString::number(kFlashSize - 16 * rows, 16).toUpper()));
  QCOMPARE(scroll->value(), static_cast<int>(kFlashSize - 16 * rows));
  press(Qt::Key_Home);
  QCOMPARE(t.view->top(), quint64{0});
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  QCOMPARE(t.view->top(), quint64{2});
  press(Qt::Key_Left);
  QCOMPARE(t.view->top(), quint64{1});
  wheel(t.view, t.at(1, 1), -120);
  QCOMPARE(t.view->top(), quint64{1 + 3 * 16});
  wheel(t.view, t.at(1, 1), 120);
  QCOMPARE(t.view->top(), quint64{1});
  // The scroll bar: one value per byte here; the view keeps its alignment.
  QCOMPARE(scroll->maximum(), kFlashSize - 16 + 1);
  scroll->setValue(0x4000);
  QCOMPARE(t.view->top(), quint64{0x4001 - 16});
  QCOMPARE(scroll->value(), 0x4001 - 16);
}

void FinderTest::ctrlGGoesToHexOrDecimal() {
  Finder t;
  QVERIFY(quendal::testing::activate(t.window));
  auto* goTo = t.window->findChild<QLineEdit*>("finderGoTo");
  const auto go = [&](const QString& text) {
    QVERIFY(quendal::testing::click(t.view));
    QVERIFY(quendal::testing::pressKey(Qt::Key_G, Qt::ControlModifier));
    QVERIFY(goTo->hasFocus());
    QTest::keyClicks(goTo, text);
    QVERIFY(quendal::testing::pressKey(Qt::Key_Return));
  };
  // The offset starts the top row, whatever row phase the view had.
  t.view->setTop(0x1A20);
  go("1A2B");
  QCOMPARE(t.view->top(), quint64{0x1A2B});
  QVERIFY(t.view->hasFocus());
  go("#100");
  QCOMPARE(t.view->top(), quint64{100});
  // A picture that starts there shows unsheared: its first row at the top.
  t.window->setRowWidth(kPictureWidth);
  go(QString::number(kPicture, 16));
  QCOMPARE(t.view->top(), quint64{kPicture});
  go("0x2");
  QCOMPARE(t.view->top(), quint64{2});
  QVERIFY(t.f.prompter.messages().empty());
  t.view->setTop(0x40);
  go("zz");
  QCOMPARE(t.view->top(), quint64{0x40});
  go("#65536");
  QCOMPARE(t.view->top(), quint64{0x40});
  QCOMPARE(t.f.messageTexts(),
           (QStringList{"\"zz\" is no offset: type it in hex (1A2B or 0x1A2B), or in decimal after "
                        "a # (#6699).",
                        "The offset #65536 lies past the end of the file (0x10000 bytes)."}));
  QCOMPARE(t.f.prompter.messages().back().icon, ui::Icon::Exclamation);
}

void FinderTest::knownRangesTintExactlyTheirBytes() {
  Finder t;
  t.window->setRowWidth(kPictureWidth);
  t.window->showOffset(0x1200);
  t.window->setKnownRanges({{kPicture, static_cast<quint64>(kPictureBytes.size()), "Alarm clock"}});
  const QImage image = t.view->image();
  const QByteArray bytes = flashBytes();
  for (int offset = kPicture - 12; offset < kPicture + kPictureBytes.size() + 12; ++offset) {
    const bool known = offset >= kPicture && offset < kPicture + kPictureBytes.size();
    const int screenRow = (offset - 0x1200) / kPictureWidth;
    const int column = (offset - 0x1200) % kPictureWidth;
    for (int bit = 0; bit < 8; ++bit) {
      const bool set = (static_cast<uint8_t>(bytes[offset]) >> (7 - bit)) & 1;
      const core::ColorRef expected = known
                                          ? (set ? core::rgb(0, 0, 192) : core::rgb(205, 220, 255))
                                          : (set ? core::kBlack : quendal::kStripBackground);
      const QPoint p = t.at(screenRow, column, bit);
      QCOMPARE(image.pixel(p), core::toArgb(expected));
    }
  }
  // The tooltip, as a resting mouse asks for it.
  const QPoint resting = t.at(14, 2, 4);
  QHelpEvent help(QEvent::ToolTip, resting, t.view->mapToGlobal(resting));
  QApplication::sendEvent(t.view, &help);
  QCOMPARE(QToolTip::text(), QStringLiteral("Alarm clock"));
  QCOMPARE(t.view->toolTipAt(t.at(12, 0)), QStringLiteral("Alarm clock"));
  QCOMPARE(t.view->toolTipAt(t.at(17, 3, 7)), QStringLiteral("Alarm clock"));
  QCOMPARE(t.view->toolTipAt(t.at(11, 3, 7)), QString());
  QCOMPARE(t.view->toolTipAt(t.at(18, 0)), QString());
}

void FinderTest::trimAndCopyHex() {
  Finder t;
  t.window->setRowWidth(kPictureWidth);
  t.window->showOffset(0x1200);
  // Three blank rows above the picture, two below.
  QVERIFY(drag(t.view, t.at(9, 0), t.at(19, 0)));
  QCOMPARE(t.view->band(), (quendal::Band{kPicture - 12, 11, kPictureWidth}));
  QVERIFY(quendal::testing::click(t.button("finderTrim")));
  QCOMPARE(t.view->band(), (quendal::Band{kPicture, 6, kPictureWidth}));
  QVERIFY(quendal::testing::click(t.button("finderCopyHex")));
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QString::fromLatin1(kPictureBytes.toHex().toUpper()));
  QCOMPARE(t.label("finderStatus")->text(), QStringLiteral("24 bytes copied as hex"));
  // A blank band trims to nothing; Escape drops a band.
  QVERIFY(drag(t.view, t.at(0, 0), t.at(3, 0)));
  QVERIFY(quendal::testing::click(t.button("finderTrim")));
  QVERIFY(t.view->band().empty());
  QVERIFY(!t.button("finderAddElement")->isEnabled());
  QVERIFY(drag(t.view, t.at(12, 0), t.at(13, 0)));
  QTest::keyClick(t.view, Qt::Key_Escape);
  QVERIFY(t.view->band().empty());
}

void FinderTest::regionForPanels() {
  Finder t;
  t.window->selectRegion(kPicture, kPictureWidth, 6);
  QCOMPARE(t.view->rowWidth(), kPictureWidth);
  QCOMPARE(t.view->top(), quint64{kPicture});
  QCOMPARE(t.view->band(), (quendal::Band{kPicture, 6, kPictureWidth}));
  const std::vector<uint8_t> region = t.window->regionBytes();
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(region.data()),
                      static_cast<qsizetype>(region.size())),
           kPictureBytes);
  // Without a band: the rows in view.
  t.view->clearBand();
  QCOMPARE(t.window->regionBytes().size(),
           static_cast<size_t>(t.view->visibleRows() * kPictureWidth));
  auto* panel = new QLabel("panel");
  t.window->addPanel(panel, "Guess");
  auto* tabs = t.window->findChild<QTabWidget*>("finderPanels");
  QVERIFY(tabs && tabs->isVisibleTo(t.window));
  QVERIFY(tabs->indexOf(panel) >= 0);
}

void FinderTest::fileBeyondTheScrollBarsRange() {
  Finder t;
  const qint64 size = (5ll << 30) + 3;  // 5 GiB and 3 bytes, sparse
  const QString huge = t.f.writeLarge("huge.bin", size, QByteArray("\x12\x34\x56", 3));
  QVERIFY(!huge.isEmpty());
  QVERIFY(t.window->openFlash(huge));
  auto* scroll = t.window->findChild<QScrollBar*>("finderScroll");
  QCOMPARE(scroll->maximum(), quendal::FinderScroll::kMaxValue);
  const quint64 lastRow = static_cast<quint64>(size - 3);  // 16 divides 5 GiB
  scroll->setValue(scroll->maximum());
  QCOMPARE(t.view->top(), lastRow);
  hover(t.view, t.at(0, 1, 7));
  QCOMPARE(t.label("finderHover")->text(),
           QStringLiteral("offset 0x140000001  row 335544320  byte 1  bit 0  value 0x34 (52)"));
  scroll->setValue(scroll->maximum() / 2);
  QCOMPARE(t.view->top(), quint64{(5ull << 30) / 2});
  QTest::keyClick(t.view, Qt::Key_End);
  QCOMPARE(t.view->top(), lastRow - 16 * static_cast<quint64>(t.view->visibleRows() - 1));
}

// The tint is what the detect editor's tree lists, found in the fullflash:
// the loaded element, then one added (as "add as element..." adds it), and
// gone again after undo.
void FinderTest::tintFollowsTheDetectEditorsTree() {
  Finder t;
  // "00FF" first occurs in the picture's third row.
  const std::vector<quendal::KnownRange> loaded{{kPicture + 10, 2, "Old"}};
  QCOMPARE(t.view->knownRanges(), loaded);
  QVERIFY(t.f.form
              ->addElementToGroup("Icons", "Clock", kPictureBytes.toHex().toUpper().toStdString(),
                                  kPictureWidth)
              .ok());
  const std::vector<quendal::KnownRange> added{{kPicture, 24, "Clock"}, {kPicture + 10, 2, "Old"}};
  QCOMPARE(t.view->knownRanges(), added);
  t.f.form->detectUndoStack()->undo();
  QCOMPARE(t.view->knownRanges(), loaded);

  // Another detect file: its elements.
  const QString other = t.f.write("other.txt", detectFile({"[Text]", "{Menu}", "4E666F76", "4"}));
  t.f.prompter.pushFile(other);
  QVERIFY(quendal::testing::activate(t.f.form.get()));
  QVERIFY(t.f.clickOn("cmdOpenAutoFile"));
  const std::vector<quendal::KnownRange> menu{{kShiftedText, 4, "Menu"}};
  QCOMPARE(t.view->knownRanges(), menu);
}

// Typing a text in the finder's text panel lists its hits under every
// shift; a click on one shows it as the band in the view.
void FinderTest::textHitShowsItsBand() {
  Finder t;
  auto* tabs = t.window->findChild<QTabWidget*>("finderPanels");
  QVERIFY(tabs && tabs->isVisibleTo(t.window));
  auto* panel = t.window->findChild<quendal::TextHitsPanel*>("finderTextPanel");
  QVERIFY(panel);
  tabs->setCurrentWidget(panel);
  QSignalSpy finished(panel, &quendal::TextHitsPanel::searchFinished);
  auto* text = panel->findChild<QLineEdit*>("textHitsText");
  text->setFocus();
  QTest::keyClicks(text, "Menu");
  QVERIFY(finished.wait(5000));
  QCOMPARE(panel->found().hits.size(), size_t{1});
  QCOMPARE(panel->found().hits[0].offset, uint64_t{kShiftedText});
  QCOMPARE(panel->found().hits[0].shift, 1);
  auto* list = panel->findChild<QTreeView*>("textHitsList");
  const QRect row = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(t.view->band(), (quendal::Band{kShiftedText, 1, 16}));
  QCOMPARE(t.view->top(), quint64{kShiftedText});
}

// A band at a wrong width: "guess width" lists the picture's width first,
// and a click on it redraws the band at that width.
void FinderTest::guessedWidthIsApplied() {
  // Two rings, 80 x 40 pixels (10 bytes a row), in blank flash.
  constexpr int kAt = 0x2000, kWidth = 10, kRows = 40;
  QByteArray bytes(kFlashSize, '\0');
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < 8 * kWidth; ++x) {
      const double dx = x % 40 - 19.5, dy = y - 19.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (std::abs(r - (x < 40 ? 15 : 10)) < 1.6)
        bytes[kAt + y * kWidth + x / 8] =
            static_cast<char>(bytes[kAt + y * kWidth + x / 8] | (0x80 >> (x % 8)));
    }
  }
  Fixture f;
  f.make({f.write("rings.bin", bytes)});
  QVERIFY(f.clickOn("cmdFinderTabs"));
  FinderWindow* window = f.form->finderWindow();
  QVERIFY(window && quendal::testing::becomesActive(window));
  window->selectRegion(kAt, 16, kWidth * kRows / 16);
  auto* tabs = window->findChild<QTabWidget*>("finderPanels");
  auto* panel = window->findChild<QWidget*>("finderWidthPanel");
  QVERIFY(tabs && panel);
  tabs->setCurrentWidget(panel);
  QTest::mouseClick(panel->findChild<QPushButton*>("btnGuessWidth"), Qt::LeftButton);
  auto* list = panel->findChild<QListWidget*>("lstGuessedWidths");
  QVERIFY(list && list->count() > 0);
  QVERIFY2(list->item(0)->text().startsWith("10"), qPrintable(list->item(0)->text()));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  QCOMPARE(window->view()->rowWidth(), kWidth);
  QCOMPARE(window->view()->band(), (quendal::Band{kAt, kRows, kWidth}));
  // The list stays for the band it was guessed from ...
  QVERIFY(list->count() > 0);
  // ... and goes with another band, or another file.
  QVERIFY(drag(window->view(), QPoint(2, 2), QPoint(2, 20)));
  QCOMPARE(list->count(), 0);
  QVERIFY(quendal::testing::click(panel->findChild<QPushButton*>("btnGuessWidth")));
  QVERIFY(list->count() > 0);
  QVERIFY(quendal::testing::activate(f.form.get()));
  QVERIFY(f.openFlash(f.write("other.bin", QByteArray(4096, '\x11'))));
  QCOMPARE(list->count(), 0);
}

// Rows wider than the view scroll sideways: the bar shows, and at its end
// the row's last byte is under the mouse at the view's right edge.
void FinderTest::wideRowsScrollSideways() {
  Finder t;
  auto* side = t.window->findChild<QScrollBar*>("finderSideScroll");
  QVERIFY(side);
  QVERIFY(!side->isVisible());
  auto* widthBox = t.f.get<QSpinBox>("finderWidth");
  widthBox->setValue(256);  // 4096 pixels at zoom 2
  QTRY_VERIFY(side->isVisible());
  QVERIFY(side->maximum() > 0);
  QVERIFY(quendal::testing::click(side, QPoint(side->width() - 3, side->height() / 2)));
  QVERIFY(side->value() > 0);
  side->setValue(side->maximum());
  QCoreApplication::processEvents();
  auto* area = t.window->findChild<QWidget*>("finderViewArea");
  const QPoint rightEdge = t.view->mapFrom(area, QPoint(area->width() - 2, 5));
  const std::optional<quendal::PointedBit> p = t.view->pointAt(rightEdge);
  QVERIFY(p.has_value());
  QCOMPARE(p->column, 255);
  QCOMPARE(p->bit, 0);
  // Back to a narrow width, the bar goes.
  widthBox->setValue(16);
  QTRY_VERIFY(!side->isVisible());
}

// A scan that has filled its progress bar and no longer looks at the cancel
// request (as the scan's last stages do): "cancel" frees the panel at once,
// and another fullflash opens without waiting for the scan's thread.
void FinderTest::pictureScanNeverMakesTheUserWait() {
  namespace q = quendal::testing;
  Finder t;
  auto* panel = t.window->findChild<quendal::PicturesPanel*>("finderPicturesPanel");
  QVERIFY(panel);
  std::atomic<bool> release{false};
  std::atomic<int> running{0};
  // However the test ends, the scans end before what they use goes.
  struct EndScans {
    std::atomic<bool>& release;
    std::atomic<int>& running;
    ~EndScans() {
      release = true;
      while (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } endScans{release, running};
  panel->setScan([&](std::span<const uint8_t> image, std::span<const finder::ByteRange>,
                     const core::Progress& progress) {
    ++running;
    (void)progress(image.size(), image.size());
    // Up to 20 s, so that a panel that waits for it shows as a failure.
    for (int i = 0; i < 2000 && !release; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    --running;
    return core::Result<std::vector<finder::Region>>(
        std::vector<finder::Region>{{0x100, 4, 8, 1.0}});
  });
  auto* find = panel->findChild<QPushButton*>("cmdFindPictures");
  auto* cancel = panel->findChild<QPushButton*>("cmdCancelPictures");
  auto* bar = panel->findChild<QProgressBar*>("barFindPictures");
  auto* list = panel->findChild<QTreeWidget*>("lstPictures");

  QVERIFY(q::click(find));
  QTRY_COMPARE(bar->value(), bar->maximum());
  QVERIFY(q::click(cancel));
  QVERIFY(!panel->scanning());
  QCOMPARE(running.load(), 1);  // the scan's thread goes on meanwhile
  QCOMPARE(panel->findChild<QLabel*>("lblFindPictures")->text(), QString("cancelled"));
  QVERIFY(find->isEnabled());
  QVERIFY(!cancel->isEnabled());

  // Another scan, and during it another fullflash from the main window.
  QVERIFY(q::click(find));
  QTRY_COMPARE(bar->value(), bar->maximum());
  QCOMPARE(running.load(), 2);
  const QString second = t.f.write("other.bin", QByteArray(4096, '\x22'));
  QVERIFY(q::activate(t.f.form.get()));
  QVERIFY(t.f.openFlash(second));
  QCOMPARE(t.window->flashPath(), second);
  QCOMPARE(running.load(), 2);  // neither scan was waited for
  QVERIFY(!panel->scanning());
  QVERIFY(find->isEnabled());

  // Their results, when they come, are dropped.
  release = true;
  QTRY_COMPARE(running.load(), 0);
  QCoreApplication::processEvents();
  QCOMPARE(list->topLevelItemCount(), 0);
  QVERIFY(panel->regions().empty());
}

QTEST_MAIN(FinderTest)
#include "finder_test.moc"
