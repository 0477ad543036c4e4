// The picture workbench, driven with the mouse and the keyboard as a user
// would, with the element's exact bytes checked after each step; and the
// main window's side of it: "edit...", the changed mark, the node's menu and
// a picture dropped onto the preview.
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QWheelEvent>
#include <map>

#include "core/mathconv.h"
#include "editor/workbench.h"
#include "testing/editorwindowtest.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;

namespace {

// A fullflash of zeros: node 2 "Alpha" (F00F0FF0, 2 bytes x 2 rows) at
// 0x1000; node 3 "Blank" (16 zero bytes, 2 bytes a row, found at 0); group
// "Spin" (node 4) with three 2 x 2 frames (nodes 5-7) at 0x2000, 0x2010 and
// 0x2020, and node 8 "Big" (13 bytes x 80 rows) at 0x3000.
struct Files {
  QString flash, detect;
  QByteArray big;
};
Files makeFiles(const QString& dir) {
  Files f;
  f.flash = dir + "/flash.bin";
  f.detect = dir + "/detect.txt";
  f.big = patternBytes(13 * 80, 4);
  writeFlash(f.flash, k4MiB,
             {{0x1000, fromHex("F00F0FF0")},
              {0x2000, fromHex("81422418")},
              {0x2010, fromHex("18244281")},
              {0x2020, fromHex("A5A55A5A")},
              {0x3000, f.big}});
  writeDetectFile(
      f.detect,
      {{"Logos", {{"Alpha", "F00F0FF0", 2}, {"Blank", "00000000000000000000000000000000", 2}}},
       {"Spin",
        {{"one", "81422418", 2},
         {"two", "18244281", 2},
         {"three", "A5A55A5A", 2},
         {"Big", f.big.toHex().toUpper(), 13}}}});
  return f;
}

QString hexOf(const editor::Picture& p) {
  return QString::fromStdString(core::bytesToHex(p.toBytes()));
}

// What the workbench's canvas shows, as rows of picture pixels (each read
// at its middle) separated by '/': '#' black, '.' white, 'o' the faint black
// of the onion skin, '?' anything else.
QString shownRows(editor::Workbench* bench) {
  const QImage image = bench->canvas()->grab().toImage();
  const int z = bench->zoom();
  QString text;
  for (int y = 0; y < image.height() / z; ++y) {
    if (y > 0) text += '/';
    for (int x = 0; x < image.width() / z; ++x) {
      const QRgb c = image.pixel(x * z + z / 2, y * z + z / 2) & 0xFFFFFF;
      text += c == 0x000000 ? '#' : c == 0xFFFFFF ? '.' : c == 0xC8C8E6 ? 'o' : '?';
    }
  }
  return text;
}

}  // namespace

class MainFormWorkbenchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    files_ = makeFiles(dir_->path());
    w_ = std::make_unique<Window>();
    w_->start({files_.flash, files_.detect});
    QCOMPARE(w_->picture(2), core::kPictureFound);
    QCOMPARE(w_->picture(3), core::kPictureFound);
  }
  void cleanup() { w_.reset(); }

  void opensOncePerElementFromButtonDoubleClickAndReturn();
  void penLineUndoRedoAndTheStatusLine();
  void shapesFloodFillMirrorAndShift();
  void selectionCommandsWaitForASelection();
  void pasteAndDropFollowTheReplaceRule();
  void applyThenSaveDiffersExactlyAtTheDrawnBits();
  void revertAndTheNodeMenu();
  void closingAsksApplyDiscardCancel_data();
  void closingAsksApplyDiscardCancel();
  void framesKeepTheirEditsAndUndoApart();
  void playbackShowsTheFramesInOrderAtTheChosenRate();
  void onionSkinShowsThePreviousFrameFaintly();
  void compareHeldShowsTheFullflashBytes();
  void ctrlWheelZoomKeepsThePointUnderTheMouse();

 private:
  // Opens node's workbench with "edit..." after clicking the node.
  editor::Workbench* edit(int node) {
    w_->clickNode(node);
    w_->click("cmdEditPicture");
    editor::Workbench* bench = w_->form->workbenchOf(node);
    if (bench != nullptr && !QTest::qWaitForWindowExposed(bench)) return nullptr;
    return bench;
  }
  // The canvas point at the middle of picture pixel (x, y).
  static QPoint at(editor::Workbench* bench, int x, int y) {
    const int z = bench->zoom();
    return {x * z + z / 2, y * z + z / 2};
  }
  static void drag(editor::Workbench* bench, QPoint from, QPoint to,
                   Qt::MouseButton button = Qt::LeftButton) {
    QWidget* canvas = bench->canvas();
    mousePress(canvas, button, Qt::NoModifier, at(bench, from.x(), from.y()));
    mouseMove(canvas, at(bench, to.x(), to.y()));
    mouseRelease(canvas, button, Qt::NoModifier, at(bench, to.x(), to.y()));
  }
  // Types a frame time into its box and ends with Return, which gives the
  // keys back to the canvas.
  static void typeRate(QSpinBox* rate, const char* ms) {
    mouseClick(rate);
    keyClick(rate, Qt::Key_A, Qt::ControlModifier);
    keyClicks(rate, QString::fromLatin1(ms));
    keyClick(rate, Qt::Key_Return);
    QCOMPARE(rate->value(), QString::fromLatin1(ms).toInt());
  }
  QString rowHex(int node) const { return QString::fromStdString(w_->row(node).strErkennung); }

  std::unique_ptr<QTemporaryDir> dir_;
  Files files_;
  std::unique_ptr<Window> w_;
};

void MainFormWorkbenchTest::opensOncePerElementFromButtonDoubleClickAndReturn() {
  // "edit..." is enabled exactly when "..." is.
  for (int node : {1, 2, 4, 5}) {
    w_->clickNode(node);
    QCOMPARE(w_->enabled("cmdEditPicture"), w_->enabled("cmdOpenPicture"));
  }
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  QCOMPARE(bench->windowTitle(), QString("Alpha"));
  QCOMPARE(bench->zoom(), 32);  // 16 x 2 pixels: the largest zoom that fits
  // A second request brings the same window back.
  w_->activate();
  auto* tree = w_->get<QTreeWidget>("TreeView1");
  const QRect item = tree->visualItemRect(w_->form->nodeItem(2));
  mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  keyClick(tree, Qt::Key_Return);
  QCOMPARE(w_->form->findChildren<editor::Workbench*>().size(), qsizetype(1));
  QCOMPARE(w_->form->workbenchOf(2), bench);
  // Return on another found element opens its own.
  w_->activate();
  w_->clickNode(3);
  keyClick(tree, Qt::Key_Return);
  QVERIFY(w_->form->workbenchOf(3));
  QCOMPARE(w_->form->findChildren<editor::Workbench*>().size(), qsizetype(2));
}

void MainFormWorkbenchTest::penLineUndoRedoAndTheStatusLine() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  // A move without a button (QTest::mouseMove moves only the cursor here).
  QMouseEvent hover(QEvent::MouseMove, QPointF(at(bench, 3, 1)),
                    QPointF(bench->canvas()->mapToGlobal(at(bench, 3, 1))), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bench->canvas(), &hover);
  QCOMPARE(bench->findChild<QLabel*>("workbenchStatus")->text(),
           QString("x 3, y 1   offset 0x1002, bit 4   16 x 2 pixels, 4 bytes"));
  // Off the canvas the status line keeps only the picture's size.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bench->canvas(), &leave);
  QCOMPARE(bench->findChild<QLabel*>("workbenchStatus")->text(), QString("16 x 2 pixels, 4 bytes"));
  auto* unapplied = bench->findChild<QLabel*>("lblUnapplied");
  QVERIFY(unapplied && unapplied->isHidden());
  // A right-button drag across the top row: one connected white stroke.
  drag(bench, {0, 0}, {15, 0}, Qt::RightButton);
  QCOMPARE(hexOf(bench->picture()), QString("00000FF0"));
  QCOMPARE(bench->undoStack()->count(), 1);
  keyClick(bench, Qt::Key_L);
  drag(bench, {0, 1}, {15, 1});
  QCOMPARE(hexOf(bench->picture()), QString("0000FFFF"));
  QCOMPARE(rowHex(2), QString("F00F0FF0"));  // nothing applied yet
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString("00000FF0"));
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString("F00F0FF0"));
  QVERIFY(!bench->hasUnappliedEdits());
  QVERIFY(unapplied->isHidden());
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(hexOf(bench->picture()), QString("00000FF0"));
  QVERIFY(bench->hasUnappliedEdits());
  QVERIFY(!unapplied->isHidden());
  QCOMPARE(unapplied->text(), QString("edits not applied"));
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);
  QVERIFY(unapplied->isHidden());
}

void MainFormWorkbenchTest::shapesFloodFillMirrorAndShift() {
  editor::Workbench* bench = edit(3);  // 16 x 8, white
  QVERIFY(bench);
  keyClick(bench, Qt::Key_R);
  drag(bench, {8, 0}, {15, 7});
  QCOMPARE(hexOf(bench->picture()), QString("00FF008100810081008100810081"
                                            "00FF"));
  keyClick(bench, Qt::Key_B);  // the fill stays inside the outline
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 10, 3));
  QCOMPARE(hexOf(bench->picture()), QString("00FF00FF00FF00FF00FF00FF00FF00FF"));
  keyClick(bench, Qt::Key_R, Qt::ShiftModifier);
  drag(bench, {1, 2}, {0, 1});
  QCOMPARE(hexOf(bench->picture()), QString("00FFC0FFC0FF00FF00FF00FF00FF00FF"));
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* hex;
  };
  for (const Step& step : {
           Step{Qt::Key_H, Qt::NoModifier, "FF00FF03FF03FF00FF00FF00FF00FF00"},
           Step{Qt::Key_Right, Qt::ShiftModifier, "7F807F817F817F807F807F807F807F80"},
           Step{Qt::Key_V, Qt::NoModifier, "7F807F807F807F807F807F817F817F80"},
           Step{Qt::Key_Up, Qt::ShiftModifier, "7F807F807F807F807F817F817F800000"},
       }) {
    keyClick(bench, step.key, step.modifiers);
    QCOMPARE(hexOf(bench->picture()), QString(step.hex));
  }
  QCOMPARE(bench->undoStack()->count(), 7);
  for (int i = 0; i < 7; ++i) keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString(32, '0'));
}

void MainFormWorkbenchTest::selectionCommandsWaitForASelection() {
  editor::Workbench* bench = edit(3);  // 16 x 8, white
  QVERIFY(bench);
  const QString rest(24, '0');
  // Without a selection its keys do nothing.
  for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Right}) keyClick(bench, key);
  keyClick(bench, Qt::Key_I, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString(32, '0'));
  QCOMPARE(bench->undoStack()->count(), 0);
  keyClick(bench, Qt::Key_S);
  drag(bench, {0, 0}, {3, 1});  // selects without an undo step
  QCOMPARE(bench->undoStack()->count(), 0);
  keyClick(bench, Qt::Key_Insert);
  QCOMPARE(hexOf(bench->picture()), "F000F000" + rest);
  keyClick(bench, Qt::Key_Right);  // the selection moves with its pixels
  QCOMPARE(hexOf(bench->picture()), "78007800" + rest);
  keyClick(bench, Qt::Key_I, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString(32, '0'));
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  keyClick(bench, Qt::Key_Escape);  // dropped: Delete waits again
  keyClick(bench, Qt::Key_Delete);
  QCOMPARE(hexOf(bench->picture()), "78007800" + rest);
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), "F000F000" + rest);
  keyClick(bench, Qt::Key_Y, Qt::ControlModifier);  // the other redo key
  QCOMPARE(hexOf(bench->picture()), "78007800" + rest);
  QCOMPARE(bench->undoStack()->count(), 3);
  // Selected anew, then cleared.
  drag(bench, {0, 0}, {15, 0});
  keyClick(bench, Qt::Key_Delete);
  QCOMPARE(hexOf(bench->picture()), "00007800" + rest);
  // Ctrl+= zooms in as Ctrl+plus does.
  const int zoom = bench->zoom();
  keyClick(bench, Qt::Key_Minus, Qt::ControlModifier);
  QVERIFY(bench->zoom() < zoom);
  keyClick(bench, Qt::Key_Equal, Qt::ControlModifier);
  QCOMPARE(bench->zoom(), zoom);
}

void MainFormWorkbenchTest::pasteAndDropFollowTheReplaceRule() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  // Wider than the picture and one row high: cut at 16 pixels, the missing
  // row white.
  QImage wide(20, 1, QImage::Format_RGB32);
  wide.fill(qRgb(0, 0, 0));
  wide.setPixel(1, 0, qRgb(128, 128, 128));
  QGuiApplication::clipboard()->setImage(wide);
  keyClick(bench, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(hexOf(bench->picture()), QString("BFFF0000"));
  QCOMPARE(bench->undoStack()->count(), 1);
  keyClick(bench, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(16, 2));

  // A dropped bitmap: a new step on the workbench.
  QImage small(8, 2, QImage::Format_RGB32);
  small.fill(qRgb(255, 255, 255));
  small.setPixel(0, 0, qRgb(0, 0, 0));
  small.setPixel(7, 1, qRgb(0, 0, 0));
  const QString bmp = dir_->filePath("small.bmp");
  QVERIFY(small.save(bmp, "BMP"));
  auto dropOnto = [&](QWidget* target) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bmp)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  };
  dropOnto(bench);
  QCOMPARE(hexOf(bench->picture()), QString("80000100"));
  QCOMPARE(bench->undoStack()->count(), 2);
  QCOMPARE(rowHex(2), QString("F00F0FF0"));

  // Onto the main window's preview: "..." with that file, at once.
  w_->activate();
  w_->clickNode(2);
  dropOnto(w_->get<QGroupBox>("frmPreview"));
  QCOMPARE(rowHex(2), QString("80000100"));
  QVERIFY(w_->form->changed());
  QVERIFY(w_->form->nodeMarkedChanged(2));
}

void MainFormWorkbenchTest::applyThenSaveDiffersExactlyAtTheDrawnBits() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 1, 0));
  mouseClick(bench->canvas(), Qt::RightButton, Qt::NoModifier, at(bench, 11, 1));
  QVERIFY(!w_->form->nodeMarkedChanged(2));
  mouseClick(bench->findChild<QPushButton*>("cmdApply"), Qt::LeftButton);
  QCOMPARE(rowHex(2), QString("F00F0FE0"));  // (1, 0) was black already; (11, 1) now white
  QVERIFY(w_->form->changed());
  QVERIFY(w_->form->nodeMarkedChanged(2));
  QVERIFY(!w_->form->nodeMarkedChanged(3));
  QCOMPARE(w_->text("lbl_temp"), QString("0x1000; F00F0FE0"));

  const QString target = dir_->filePath("saved.bin");
  w_->prompter.pushFile(target);
  w_->activate();
  w_->click("cmd_saveFile");
  const QByteArray before = readAll(files_.flash), after = readAll(target);
  QCOMPARE(after.size(), before.size());
  for (qsizetype i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) {
      QCOMPARE(i, qsizetype(0x1003));
      QCOMPARE(uint8_t(before[i] ^ after[i]), uint8_t(0x10));  // bit 4: pixel 11 of row 1
    }
  QVERIFY(after[0x1003] != before[0x1003]);
}

void MainFormWorkbenchTest::revertAndTheNodeMenu() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  keyClick(bench, Qt::Key_I);
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);  // Apply
  QCOMPARE(rowHex(2), QString("0FF0F00F"));
  mouseClick(bench->findChild<QPushButton*>("cmdRevert"), Qt::LeftButton);
  QCOMPARE(rowHex(2), QString("F00F0FF0"));
  QCOMPARE(hexOf(bench->picture()), QString("F00F0FF0"));
  QVERIFY(!w_->form->nodeMarkedChanged(2));

  // The node's menu: "revert" for a changed element, "copy hex".
  w_->activate();
  w_->clickNode(2);
  w_->click("cmd_invert");
  QVERIFY(w_->form->nodeMarkedChanged(2));
  auto* tree = w_->get<QTreeWidget>("TreeView1");
  // A right click opens it; an entry is chosen with the mouse over it and
  // Return. (The offscreen platform lets the closed menu keep the
  // activation: the main window takes it back as a desktop's would.)
  auto menuOn = [&](int node) -> QMenu* {
    w_->activate();
    const QRect item = tree->visualItemRect(w_->form->nodeItem(node));
    contextClick(tree->viewport(), item.center());
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&] {
          menu = w_->form->findChild<QMenu*>("nodeMenu");
          return menu != nullptr && menu->isVisible();
        }))
      return nullptr;
    return menu;
  };
  auto choose = [&](QMenu* menu, const char* action) {
    QAction* entry = menu->findChild<QAction*>(action);
    QVERIFY(entry && entry->isEnabled());
    menu->setActiveAction(entry);
    keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!w_->form->findChild<QMenu*>("nodeMenu"));
  };
  QMenu* menu = menuOn(2);
  QVERIFY(menu);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  QCOMPARE(texts, QStringList({"revert", "edit...", "save bmp", "copy hex"}));
  choose(menu, "actCopyHex");
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("0FF0F00F"));
  menu = menuOn(2);
  QVERIFY(menu);
  choose(menu, "actRevert");
  QCOMPARE(rowHex(2), QString("F00F0FF0"));
  QVERIFY(!w_->form->nodeMarkedChanged(2));
  menu = menuOn(2);
  QVERIFY(menu);
  QVERIFY(!menu->findChild<QAction*>("actRevert")->isEnabled());
  keyClick(menu, Qt::Key_Escape);
  QTRY_VERIFY(!w_->form->findChild<QMenu*>("nodeMenu"));
}

void MainFormWorkbenchTest::closingAsksApplyDiscardCancel_data() {
  QTest::addColumn<Answer>("answer");
  QTest::addColumn<bool>("closed");
  QTest::addColumn<QString>("element");
  QTest::newRow("apply") << Answer::Apply << true << "0FF0F00F";
  QTest::newRow("discard") << Answer::Discard << true << "F00F0FF0";
  QTest::newRow("cancel") << Answer::Cancel << false << "F00F0FF0";
}

void MainFormWorkbenchTest::closingAsksApplyDiscardCancel() {
  QFETCH(Answer, answer);
  QFETCH(bool, closed);
  QFETCH(QString, element);
  QPointer<editor::Workbench> bench = edit(2);
  QVERIFY(bench);
  keyClick(bench, Qt::Key_I);
  w_->prompter.clearShown();
  w_->prompter.pushAnswer(answer);
  closeByX(bench);
  const auto messages = w_->prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].buttons, Buttons::ApplyDiscardCancel);
  QCOMPARE(messages[0].byDefault, Answer::Apply);
  QCOMPARE(messages[0].title, QString("Alpha"));
  QCOMPARE(messages[0].text,
           QString("The picture has edits that are not applied. Apply them to the element?"));
  QTRY_COMPARE(bench.isNull() || !bench->isVisible(), closed);
  QCOMPARE(rowHex(2), element);
  // Without edits nothing is asked.
  if (bench && bench->isVisible()) {
    keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
    w_->prompter.clearShown();
    closeByX(bench);
    QVERIFY(w_->prompter.messages().empty());
  }
}

void MainFormWorkbenchTest::framesKeepTheirEditsAndUndoApart() {
  editor::Workbench* bench = edit(5);
  QVERIFY(bench);
  QCOMPARE(bench->frameNodes(), (std::vector<int>{5, 6, 7}));  // "Big" has another size
  keyClick(bench, Qt::Key_I);
  QCOMPARE(hexOf(bench->picture()), QString("7EBDDBE7"));
  keyClick(bench, Qt::Key_PageDown);
  QCOMPARE(bench->node(), 6);
  QCOMPARE(bench->windowTitle(), QString("two"));
  QCOMPARE(hexOf(bench->picture()), QString("18244281"));
  QCOMPARE(bench->undoStack()->count(), 0);
  keyClick(bench, Qt::Key_H);
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  keyClick(bench, Qt::Key_V);
  QCOMPARE(hexOf(bench->picture()), QString("42811824"));
  keyClick(bench, Qt::Key_PageUp);
  QCOMPARE(bench->node(), 5);
  QCOMPARE(hexOf(bench->picture()), QString("7EBDDBE7"));
  QCOMPARE(bench->undoStack()->count(), 1);
  // Onion skin: the previous frame shows under frame 2; Space plays.
  keyClick(bench, Qt::Key_O);
  QVERIFY(bench->onionSkin());
  keyClick(bench, Qt::Key_Space);
  QVERIFY(bench->playing());
  keyClick(bench, Qt::Key_Space);
  QVERIFY(!bench->playing());
  keyClick(bench, Qt::Key_PageUp);
  keyClick(bench, Qt::Key_PageUp);
  QCOMPARE(bench->node(), 5);
  // Apply changes only the shown frame's element.
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(rowHex(5), QString("7EBDDBE7"));
  QCOMPARE(rowHex(6), QString("18244281"));
  QCOMPARE(rowHex(7), QString("A5A55A5A"));
  QVERIFY(bench->hasUnappliedEdits());  // frame 2 still has its edit
  // "edit..." on another frame of the group brings this workbench to it.
  w_->activate();
  w_->clickNode(7);
  w_->click("cmdEditPicture");
  QCOMPARE(bench->node(), 7);
  QCOMPARE(w_->form->findChildren<editor::Workbench*>().size(), qsizetype(1));
}

void MainFormWorkbenchTest::playbackShowsTheFramesInOrderAtTheChosenRate() {
  editor::Workbench* bench = edit(6);  // "two" of one, two, three
  QVERIFY(bench);
  keyClick(bench, Qt::Key_I);  // an edit on "two" plays along
  auto* rate = bench->findChild<QSpinBox*>("spinFrameTime");
  auto* player = bench->findChild<QTimer*>("framePlayer");
  QVERIFY(rate && player);
  typeRate(rate, "40");
  QSignalSpy titles(bench, &QWidget::windowTitleChanged);
  QElapsedTimer clock;
  clock.start();
  auto* play = bench->findChild<QToolButton*>("cmdPlay");
  QCOMPARE(play->text(), QString("play"));
  mouseClick(play, Qt::LeftButton);
  QVERIFY(bench->playing());
  QCOMPARE(play->text(), QString("stop"));
  QCOMPARE(player->interval(), 40);
  QTRY_VERIFY_WITH_TIMEOUT(titles.size() >= 4, 5000);
  // Four frames at 40 ms each: not before 160 ms (less the timer's slack).
  QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
  QStringList order;
  for (const QList<QVariant>& t : titles) order << t.front().toString();
  QCOMPARE(order.mid(0, 4), QStringList({"three", "one", "two", "three"}));
  // A new rate applies while playing.
  typeRate(rate, "25");
  QCOMPARE(player->interval(), 25);
  keyClick(bench->canvas(), Qt::Key_Space);
  QVERIFY(!bench->playing());
  QCOMPARE(play->text(), QString("play"));
  // The canvas shows the frame it stopped on, with that frame's edits.
  const std::map<int, QString> shown{
      {5, "#......#.#....#./..#..#.....##..."},  // 81422418
      {6, "###..#####.##.##/#.####.#.######."},  // 18244281 inverted
      {7, "#.#..#.##.#..#.#/.#.##.#..#.##.#."},  // A5A55A5A
  };
  QCOMPARE(shownRows(bench), shown.at(bench->node()));
  // Stepping on by hand shows each frame in turn.
  for (int i = 0; i < 3; ++i) {
    const int next = bench->node() == 7 ? 5 : bench->node() + 1;
    if (next == 5) {
      keyClick(bench->canvas(), Qt::Key_PageUp);
      keyClick(bench->canvas(), Qt::Key_PageUp);
    } else {
      keyClick(bench->canvas(), Qt::Key_PageDown);
    }
    QCOMPARE(bench->node(), next);
    QCOMPARE(shownRows(bench), shown.at(next));
  }
}

void MainFormWorkbenchTest::onionSkinShowsThePreviousFrameFaintly() {
  editor::Workbench* bench = edit(5);
  QVERIFY(bench);
  keyClick(bench->canvas(), Qt::Key_O);
  // The first frame has none before it.
  QCOMPARE(shownRows(bench), QString("#......#.#....#./..#..#.....##..."));
  keyClick(bench->canvas(), Qt::Key_PageDown);
  // "two" (18244281) over "one" (81422418): one's black faint where two is
  // white.
  QCOMPARE(shownRows(bench), QString("o..##..o.o#..#o./.#o..o#.#..oo..#"));
  // Under "three", "two" as edited: mirrored top to bottom (42811824).
  keyClick(bench->canvas(), Qt::Key_V);
  keyClick(bench->canvas(), Qt::Key_PageDown);
  QCOMPARE(shownRows(bench), QString("#o#..#o##.#..#.#/.#.##.#..#o##o#."));
  // The checkbox turns it off.
  mouseClick(bench->findChild<QCheckBox*>("chkOnion"), Qt::LeftButton);
  QVERIFY(!bench->onionSkin());
  QCOMPARE(shownRows(bench), QString("#.#..#.##.#..#.#/.#.##.#..#.##.#."));
}

void MainFormWorkbenchTest::compareHeldShowsTheFullflashBytes() {
  editor::Workbench* bench = edit(2);  // F00F0FF0
  QVERIFY(bench);
  const QString found("####........####/....########....");
  const QString inverted("....########..../####........####");
  keyClick(bench->canvas(), Qt::Key_I);
  keyClick(bench->canvas(), Qt::Key_Return, Qt::ControlModifier);  // Apply
  QCOMPARE(rowHex(2), QString("0FF0F00F"));
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 0, 0));
  const QString drawn = "#" + inverted.mid(1);
  QCOMPARE(shownRows(bench), drawn);
  // Held: the bytes the fullflash holds, not the applied ones; let go: the
  // edit again.
  keyPress(bench->canvas(), Qt::Key_C);
  QVERIFY(bench->comparing());
  QCOMPARE(shownRows(bench), found);
  // Held down, the key repeats: releases and presses marked as repeats.
  for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
    QKeyEvent repeat(type, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), true);
    QApplication::sendEvent(bench->canvas(), &repeat);
    QCOMPARE(shownRows(bench), found);
  }
  keyRelease(bench->canvas(), Qt::Key_C);
  QVERIFY(!bench->comparing());
  QCOMPARE(shownRows(bench), drawn);
  // Shift+C and the button keep it on until toggled again.
  keyClick(bench->canvas(), Qt::Key_C, Qt::ShiftModifier);
  QCOMPARE(shownRows(bench), found);
  mouseClick(bench->findChild<QToolButton*>("chkCompare"), Qt::LeftButton);
  QVERIFY(!bench->comparing());
  QCOMPARE(shownRows(bench), drawn);
  QCOMPARE(hexOf(bench->picture()), QString("8FF0F00F"));
}

void MainFormWorkbenchTest::ctrlWheelZoomKeepsThePointUnderTheMouse() {
  editor::Workbench* bench = edit(8);  // 104 x 80
  QVERIFY(bench);
  QCOMPARE(bench->zoom(), 5);
  auto* zoomLabel = bench->findChild<QLabel*>("lblZoom");
  QVERIFY(zoomLabel);
  QCOMPARE(zoomLabel->text(), QString("zoom 5x"));
  // Ctrl+plus and Ctrl+minus step through the zooms.
  keyClick(bench, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(bench->zoom(), 6);
  keyClick(bench, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(bench->zoom(), 5);
  keyClick(bench, Qt::Key_Plus, Qt::ControlModifier);
  keyClick(bench, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(bench->zoom(), 8);
  // Larger than the view: the wheel keeps the pixel under the mouse.
  auto* scroll = bench->findChild<QScrollArea*>("workbenchScroll");
  QWidget* viewport = scroll->viewport();
  QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
  QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
  const QPoint mouse = bench->canvas()->mapTo(viewport, at(bench, 30, 20));
  auto pixelUnder = [&] {
    const QPoint c = bench->canvas()->mapFrom(viewport, mouse);
    return QPoint(c.x() / bench->zoom(), c.y() / bench->zoom());
  };
  QCOMPARE(pixelUnder(), QPoint(30, 20));
  for (int i = 0; i < 2; ++i) {
    QWheelEvent wheel(QPointF(mouse), viewport->mapToGlobal(QPointF(mouse)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }
  QCOMPARE(bench->zoom(), 12);  // 8 -> 10 -> 12
  QCOMPARE(zoomLabel->text(), QString("zoom 12x"));
  QCOMPARE(pixelUnder(), QPoint(30, 20));
  QWheelEvent back(QPointF(mouse), viewport->mapToGlobal(QPointF(mouse)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &back);
  QCOMPARE(bench->zoom(), 10);
  QCOMPARE(pixelUnder(), QPoint(30, 20));
  // Over the picture the canvas itself gets the wheel.
  const QPoint onCanvas = bench->canvas()->mapFrom(viewport, mouse);
  QWheelEvent over(QPointF(onCanvas), bench->canvas()->mapToGlobal(QPointF(onCanvas)), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bench->canvas(), &over);
  QCOMPARE(bench->zoom(), 8);
  QCOMPARE(pixelUnder(), QPoint(30, 20));
}

QTEST_MAIN(MainFormWorkbenchTest)
#include "mainform_workbench_test.moc"
