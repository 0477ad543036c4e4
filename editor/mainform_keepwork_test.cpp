// No edit is lost: the workbench's edits and the main window's changes
// through every save, every question, another file, a revert and a search,
// driven with the mouse and the keyboard as a user would; and the small
// things a user meets on the way (what is missing before a dialog, why "..."
// did nothing, the help, where the workbench opens).
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "core/mathconv.h"
#include "editor/workbench.h"
#include "testing/editorwindowtest.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;
using Shown = ui::ScriptedPrompter::Shown;

namespace {

const QString kWorkbenchQuestion = QStringLiteral("has edits that are not applied, so the save");

bool anyFileDialog(const std::vector<Shown>& shown) {
  return std::any_of(shown.begin(), shown.end(),
                     [](const Shown& s) { return s.kind == Shown::File; });
}

QByteArray bytesAt(const QString& path, qint64 offset, int count) {
  return readAll(path).mid(offset, count);
}

}  // namespace

class MainFormKeepWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    files_ = makeFixture(dir_->path());
    w_ = std::make_unique<Window>();
    w_->start({files_.flash, files_.detect});
    QCOMPARE(w_->picture(2), core::kPictureFound);
  }
  void cleanup() { w_.reset(); }

  void savesAskAboutEditsNotApplied_data();
  void savesAskAboutEditsNotApplied();
  void openingAnotherFileLetsTheWorkbenchAsk_data();
  void openingAnotherFileLetsTheWorkbenchAsk();
  void revertFromTheTreeReloadsTheWorkbench();
  void theWorkbenchFollowsItsElementAfterASearch();
  void aWorkbenchWhoseElementIsLostSaysSoAndCloses();
  void anAnimationKeepsTheFramesStillFound();
  void saveChecksTheRememberedSaveFile_data();
  void saveChecksTheRememberedSaveFile();
  void drawingIsOffWhileComparing();
  void aCutOffPictureSaysWhyInTheStatusLine();
  void nothingOpenIsSaidBeforeAnyDialog_data();
  void nothingOpenIsSaidBeforeAnyDialog();
  void helpAndMarksTellWhatTheyMean();
  void theWorkbenchOpensCentredOverTheWindow();

 private:
  // Opens node's workbench with "edit..." and waits until it is active.
  editor::Workbench* edit(int node) {
    w_->activate();
    w_->clickNode(node);
    w_->click("cmdEditPicture");
    editor::Workbench* bench = w_->form->workbenchOf(node);
    if (bench == nullptr || !QTest::qWaitForWindowExposed(bench)) return nullptr;
    if (!QTest::qWaitForWindowActive(bench)) return nullptr;
    return bench;
  }
  static QPoint at(editor::Workbench* bench, int x, int y) {
    const int z = bench->zoom();
    return {x * z + z / 2, y * z + z / 2};
  }
  // Alpha's workbench with pixel (11, 1) drawn white: F00F0FF0 becomes
  // F00F0FE0, not applied.
  editor::Workbench* benchWithEdit() {
    editor::Workbench* bench = edit(2);
    if (bench == nullptr) return nullptr;
    mouseClick(bench->canvas(), Qt::RightButton, Qt::NoModifier, at(bench, 11, 1));
    return bench->hasUnappliedEdits() ? bench : nullptr;
  }
  QString rowHex(int node) const { return QString::fromStdString(w_->row(node).strErkennung); }
  QString path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }

  std::unique_ptr<QTemporaryDir> dir_;
  Fixture files_;
  std::unique_ptr<Window> w_;
};

// Every save with a workbench edit not applied asks first: Yes applies it
// and saves, No saves without it (it stays in the workbench), Cancel saves
// nothing.
void MainFormKeepWorkTest::savesAskAboutEditsNotApplied_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QByteArray>("saved");  // Alpha's bytes in the save, empty: nothing saved
  const QByteArray drawn = fromHex("F00F0FE0"), kept = fromHex(kAlphaHex);
  QTest::newRow("save file as..., Yes") << "cmd_saveFile" << int(Answer::Yes) << drawn;
  QTest::newRow("save file as..., No") << "cmd_saveFile" << int(Answer::No) << kept;
  QTest::newRow("save file as..., Cancel") << "cmd_saveFile" << int(Answer::Cancel) << QByteArray();
  QTest::newRow("save, Yes") << "cmdSavenow" << int(Answer::Yes) << drawn;
  QTest::newRow("save, Escape") << "cmdSavenow" << -1 << QByteArray();
  QTest::newRow("Save All, Cancel") << "cmdSaveAllPics" << int(Answer::Cancel) << QByteArray();
}

void MainFormKeepWorkTest::savesAskAboutEditsNotApplied() {
  QFETCH(QString, button);
  QFETCH(int, answer);
  QFETCH(QByteArray, saved);
  editor::Workbench* bench = benchWithEdit();
  QVERIFY(bench);
  w_->activate();
  w_->prompter.clearShown();
  const QString target = path("saved.bin");
  if (answer >= 0) w_->prompter.pushAnswer(Answer(answer));
  if (!saved.isEmpty()) w_->prompter.pushFile(target);
  w_->click(qPrintable(button));

  const std::vector<Shown> shown = w_->prompter.shown();
  QVERIFY(!shown.empty());
  QCOMPARE(shown[0].kind, Shown::Message);
  QCOMPARE(shown[0].buttons, Buttons::YesNoCancel);
  QVERIFY2(shown[0].text.startsWith("The workbench of \"Alpha\" " + kWorkbenchQuestion),
           qPrintable(shown[0].text));
  QVERIFY(w_->prompter.allAnswersUsed());
  if (saved.isEmpty()) {
    QVERIFY(!anyFileDialog(shown));  // asked before the dialog: nothing follows
    QVERIFY(!QFile::exists(target));
  } else {
    QCOMPARE(bytesAt(target, kAlphaOffset, 4), saved);
    QCOMPARE(shown.back().text.left(11), QString("Changes in "));
  }
  QCOMPARE(bench->hasUnappliedEdits(), answer != int(Answer::Yes));
  QCOMPARE(rowHex(2), answer == int(Answer::Yes) ? QString("F00F0FE0") : QString(kAlphaHex));
}

// Another detect file or fullflash replaces the table: a workbench with
// edits asks its own close question first, and Cancel there opens nothing.
void MainFormKeepWorkTest::openingAnotherFileLetsTheWorkbenchAsk_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("answer");
  QTest::newRow("detect file, Cancel") << "cmd_openErkennfile" << int(Answer::Cancel);
  QTest::newRow("detect file, Discard") << "cmd_openErkennfile" << int(Answer::Discard);
  QTest::newRow("fullflash, Cancel") << "cmd_open" << int(Answer::Cancel);
  QTest::newRow("fullflash, Apply") << "cmd_open" << int(Answer::Apply);
}

void MainFormKeepWorkTest::openingAnotherFileLetsTheWorkbenchAsk() {
  QFETCH(QString, button);
  QFETCH(int, answer);
  QPointer<editor::Workbench> bench = benchWithEdit();
  QVERIFY(bench);
  w_->activate();
  w_->prompter.clearShown();
  w_->prompter.pushFile(button == "cmd_open" ? files_.flash : files_.detect);
  w_->prompter.pushAnswer(Answer(answer));
  // After Apply the table has a change: its question is let go with No.
  if (answer == int(Answer::Apply)) w_->prompter.pushAnswer(Answer::No);
  w_->click(qPrintable(button));

  const auto messages = w_->prompter.messages();
  QVERIFY(!messages.empty());
  QCOMPARE(messages[0].buttons, Buttons::ApplyDiscardCancel);
  QCOMPARE(messages[0].title, QString("Alpha"));
  QVERIFY(w_->prompter.allAnswersUsed());
  if (answer == int(Answer::Cancel)) {
    QVERIFY(bench && bench->isVisible());
    QVERIFY(bench->hasUnappliedEdits());
    QCOMPARE(w_->form->workbenchOf(2), bench.data());
    return;
  }
  QTRY_VERIFY(!bench || !bench->isVisible());
  if (answer == int(Answer::Apply)) {
    QCOMPARE(messages.size(), size_t(2));  // the applied edit is a change: asked about
    QCOMPARE(messages[1].title, QString::fromUtf8("Änderungen speichern?"));
  }
  QCOMPARE(rowHex(2), QString(kAlphaHex));  // read again
}

// "revert" in the tree's menu reloads the element's workbench: closing it
// afterwards has nothing to apply, so the revert stands.
void MainFormKeepWorkTest::revertFromTheTreeReloadsTheWorkbench() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  keyClick(bench, Qt::Key_I);
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);  // Apply
  QCOMPARE(rowHex(2), QString("0FF0F00F"));
  w_->activate();
  auto* tree = w_->get<QTreeWidget>("TreeView1");
  const QRect item = tree->visualItemRect(w_->form->nodeItem(2));
  contextClick(tree->viewport(), item.center());
  QMenu* menu = nullptr;
  QTRY_VERIFY((menu = w_->form->findChild<QMenu*>("nodeMenu")) && menu->isVisible());
  QAction* revert = menu->findChild<QAction*>("actRevert");
  QVERIFY(revert && revert->isEnabled());
  menu->setActiveAction(revert);  // the mouse over the entry
  keyClick(menu, Qt::Key_Return);
  QCOMPARE(rowHex(2), QString(kAlphaHex));
  QCOMPARE(QString::fromStdString(core::bytesToHex(bench->picture().toBytes())),
           QString(kAlphaHex));
  QVERIFY(!bench->hasUnappliedEdits());
  // The edit it held is one undo away.
  wintest::activate(bench);
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(bench->hasUnappliedEdits());
  keyClick(bench, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  w_->prompter.clearShown();
  closeByX(bench);
  QVERIFY(w_->prompter.messages().empty());
  QCOMPARE(rowHex(2), QString(kAlphaHex));
}

// The fullflash now holds Alpha elsewhere: after "Search" its workbench
// shows the new offset and compares with the bytes found there, and Apply
// writes to the element again.
void MainFormKeepWorkTest::theWorkbenchFollowsItsElementAfterASearch() {
  editor::Workbench* bench = benchWithEdit();
  QVERIFY(bench);
  constexpr qint64 kMoved = 0x2000;
  writeFlash(files_.flash, k4MiB, {{kMoved, fromHex(kAlphaHex)}, {kBetaOffset, files_.beta}});
  w_->activate();
  w_->click("cmdMultiSearch");
  QCOMPARE(w_->row(2).strGefunden, std::string("0x2000"));
  QVERIFY(bench->isVisible());
  wintest::activate(bench);
  // The mouse over pixel (9, 0), no button held.
  const QPoint over = at(bench, 9, 0);
  QVERIFY(unreachable(bench->canvas(), over).isEmpty());
  QMouseEvent hover(QEvent::MouseMove, QPointF(over), QPointF(bench->canvas()->mapToGlobal(over)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bench->canvas(), &hover);
  QCOMPARE(bench->findChild<QLabel*>("workbenchStatus")->text(),
           QString("x 9, y 0   offset 0x2001, bit 6   16 x 2 pixels, 4 bytes"));
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);  // Apply
  QCOMPARE(rowHex(2), QString("F00F0FE0"));
  QVERIFY(!bench->hasUnappliedEdits());
  // A save writes the drawn picture at the new offset.
  w_->activate();
  w_->prompter.pushFile(path("moved.bin"));
  w_->click("cmd_saveFile");
  QCOMPARE(bytesAt(path("moved.bin"), kMoved, 4), fromHex("F00F0FE0"));
}

// An applied edit that the search then looks for is not in the fullflash:
// the workbench says its element is no longer found, offers to copy the
// edit, and closes.
void MainFormKeepWorkTest::aWorkbenchWhoseElementIsLostSaysSoAndCloses() {
  QPointer<editor::Workbench> bench = edit(2);
  QVERIFY(bench);
  keyClick(bench, Qt::Key_I);
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);                          // Apply: 0FF0F00F
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 0, 0));  // not applied
  QGuiApplication::clipboard()->clear();
  w_->activate();
  w_->prompter.clearShown();
  w_->prompter.pushAnswer(Answer::No);   // "Die geänderten Bilder ...": search with them
  w_->prompter.pushAnswer(Answer::Yes);  // copy the edit to the clipboard
  w_->click("cmdMultiSearch");
  QCOMPARE(w_->picture(2), core::kPictureNotFound);
  const auto messages = w_->prompter.messages();
  QCOMPARE(messages.size(), size_t(2));
  QCOMPARE(messages[1].title, QString("Alpha"));
  QVERIFY2(messages[1].text.startsWith("After the search, \"Alpha\" is no longer found in the "
                                       "fullflash, so the workbench cannot apply edits to it: the "
                                       "workbench closes."),
           qPrintable(messages[1].text));
  QTRY_VERIFY(!bench);
  const QImage copied = QGuiApplication::clipboard()->image();
  QCOMPARE(copied.size(), QSize(16, 2));
  QCOMPARE(copied.pixel(0, 0) & 0xFFFFFF, 0x000000u);  // the drawn pixel
  QCOMPARE(copied.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);  // inverted F0: white from pixel 1 on
}

// Of an animation's frames, the one the search no longer finds is dropped
// after saying so; the workbench goes on with the others.
void MainFormKeepWorkTest::anAnimationKeepsTheFramesStillFound() {
  writeFlash(files_.flash, k4MiB,
             {{0x2000, fromHex("81422418")},
              {0x2010, fromHex("18244281")},
              {0x2020, fromHex("A5A55A5A")}});
  writeDetectFile(
      files_.detect,
      {{"Spin", {{"one", "81422418", 2}, {"two", "18244281", 2}, {"three", "A5A55A5A", 2}}}});
  w_.reset();
  w_ = std::make_unique<Window>();
  w_->start({files_.flash, files_.detect});
  QPointer<editor::Workbench> bench = edit(3);  // "two"
  QVERIFY(bench);
  QCOMPARE(bench->frameNodes(), (std::vector<int>{2, 3, 4}));
  keyClick(bench, Qt::Key_I);
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);  // "two" applied, inverted
  keyClick(bench, Qt::Key_PageDown);
  keyClick(bench, Qt::Key_V);  // "three" upside down, not applied
  w_->activate();
  w_->prompter.clearShown();
  w_->prompter.pushAnswer(Answer::No);  // search with the changed "two"
  w_->click("cmdMultiSearch");
  QCOMPARE(w_->picture(3), core::kPictureNotFound);
  const auto messages = w_->prompter.messages();
  QCOMPARE(messages.size(), size_t(2));
  QCOMPARE(messages[1].buttons, Buttons::Ok);
  QCOMPARE(messages[1].text, QString("After the search, \"two\" is no longer found in the "
                                     "fullflash, so the workbench cannot apply edits to it: the "
                                     "workbench keeps only the frames still found."));
  QVERIFY(bench && bench->isVisible());
  QCOMPARE(bench->frameNodes(), (std::vector<int>{2, 4}));
  QCOMPARE(bench->node(), 4);
  QVERIFY(bench->hasUnappliedEdits());  // "three" upside down
  wintest::activate(bench);
  keyClick(bench, Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(rowHex(4), QString("5A5AA5A5"));
  QVERIFY(!bench->hasUnappliedEdits());
}

// "save" with a save file remembered from an earlier run: one made from
// another fullflash is not written over; a fresh name is proposed.
void MainFormKeepWorkTest::saveChecksTheRememberedSaveFile_data() {
  QTest::addColumn<bool>("fromThisFlash");
  QTest::addColumn<int>("answer");
  QTest::newRow("another fullflash's save, fresh name") << false << int(Answer::Yes);
  QTest::newRow("another fullflash's save, No") << false << int(Answer::No);
  QTest::newRow("this fullflash's save") << true << int(Answer::Yes);
}

void MainFormKeepWorkTest::saveChecksTheRememberedSaveFile() {
  QFETCH(bool, fromThisFlash);
  QFETCH(int, answer);
  QByteArray earlier = readAll(files_.flash);
  if (!fromThisFlash) earlier[5] = 'M';  // outside every picture
  const QString remembered = path("earlier.bin");
  writeFlash(remembered, earlier.size(), {{0, earlier}});
  w_.reset();
  w_ = std::make_unique<Window>();
  w_->settings.values = {{"Backupfile", files_.flash.toStdString()},
                         {"ErkennFile", files_.detect.toStdString()},
                         {"SaveFile", remembered.toStdString()},
                         {"AutoScan", std::string(1, '1')}};
  w_->start();
  QCOMPARE(w_->text("txtSaveFile"), remembered);
  w_->clickNode(2);
  w_->click("cmd_invert");
  w_->prompter.clearShown();
  w_->prompter.pushAnswer(Answer(answer));
  const QString fresh = path("flash_patched.bin");
  if (!fromThisFlash && answer == int(Answer::Yes)) w_->prompter.pushFile(fresh);
  w_->click("cmdSavenow");

  const std::vector<Shown> shown = w_->prompter.shown();
  QVERIFY(w_->prompter.allAnswersUsed());
  QByteArray inverted = readAll(files_.flash);
  inverted.replace(kAlphaOffset, 4, fromHex("0FF0F00F"));
  if (fromThisFlash) {
    // The question before overwriting, then the save over it.
    QVERIFY(shown[0].text.startsWith("Wollen Sie die Datei " + remembered));
    QCOMPARE(readAll(remembered), inverted);
    return;
  }
  QCOMPARE(shown[0].text, remembered + " was not saved from the opened fullflash " + files_.flash +
                              ": the two differ at 0x5, outside the pictures.\n\nSave the opened "
                              "fullflash with the pictures under a fresh name instead?");
  QCOMPARE(readAll(remembered), earlier);
  if (answer == int(Answer::Yes)) {
    QCOMPARE(shown[1].kind, Shown::File);
    QCOMPARE(shown[1].file.fileName, fresh);
    QCOMPARE(readAll(fresh), inverted);
    QCOMPARE(w_->text("txtSaveFile"), fresh);
  } else {
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY(!QFile::exists(fresh));
    QVERIFY(w_->form->changed());
  }
}

// With "compare" on the canvas shows the fullflash's picture: a click does
// not change the edit behind it, and the status line says why.
void MainFormKeepWorkTest::drawingIsOffWhileComparing() {
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  keyClick(bench, Qt::Key_C, Qt::ShiftModifier);
  QVERIFY(bench->comparing());
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 5, 0));
  keyClick(bench, Qt::Key_I);
  keyClick(bench, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(QString::fromStdString(core::bytesToHex(bench->picture().toBytes())),
           QString(kAlphaHex));
  QVERIFY(!bench->hasUnappliedEdits());
  QVERIFY(bench->findChild<QLabel*>("workbenchStatus")
              ->text()
              .startsWith("comparing with the fullflash: drawing is off"));
  keyClick(bench, Qt::Key_C, Qt::ShiftModifier);
  QVERIFY(!bench->comparing());
  mouseClick(bench->canvas(), Qt::LeftButton, Qt::NoModifier, at(bench, 5, 0));
  QCOMPARE(QString::fromStdString(core::bytesToHex(bench->picture().toBytes())),
           QString("F40F0FF0"));
}

// "..." with a bitmap cut off part way leaves the picture and says why.
void MainFormKeepWorkTest::aCutOffPictureSaysWhyInTheStatusLine() {
  QImage picture(16, 2, QImage::Format_RGB32);
  picture.fill(Qt::black);
  const QString whole = path("whole.bmp"), cut = path("cut.bmp");
  QVERIFY(picture.save(whole, "BMP"));
  QByteArray bytes = readAll(whole);
  bytes.chop(bytes.size() / 3);
  QFile out(cut);
  QVERIFY(out.open(QIODevice::WriteOnly));
  QCOMPARE(out.write(bytes), bytes.size());
  out.close();
  w_->clickNode(2);
  w_->form->addStatus(QStringLiteral("before"), true);
  w_->prompter.pushFile(cut);
  w_->click("cmdOpenPicture");
  QCOMPARE(rowHex(2), QString(kAlphaHex));
  const QString status = w_->form->statusText();
  QVERIFY2(status.endsWith(": the picture is left as it was.") && status.startsWith(cut + ": "),
           qPrintable(status));
}

// With no detect file open, Search, Save All and Load All say so before any
// dialog.
void MainFormKeepWorkTest::nothingOpenIsSaidBeforeAnyDialog_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("text");
  QTest::newRow("Search") << "cmdMultiSearch"
                          << "No detect file is open: open one with \"open detect file\" before "
                             "searching.";
  QTest::newRow("Save All") << "cmdSaveAllPics"
                            << "No detect file is open: open one with \"open detect file\" "
                               "before \"Save All\".";
  QTest::newRow("Load All") << "cmdLoadAllPics"
                            << "No detect file is open: open one with \"open detect file\" "
                               "before \"Load All\".";
}

void MainFormKeepWorkTest::nothingOpenIsSaidBeforeAnyDialog() {
  QFETCH(QString, button);
  QFETCH(QString, text);
  w_.reset();
  w_ = std::make_unique<Window>();
  w_->start();
  w_->click(qPrintable(button));
  const std::vector<Shown> shown = w_->prompter.shown();
  QCOMPARE(shown.size(), size_t(1));
  QCOMPARE(shown[0].kind, Shown::Message);
  QCOMPARE(shown[0].text, text);
  QCOMPARE(w_->form->statusText(), QString("no elements known"));
}

void MainFormKeepWorkTest::helpAndMarksTellWhatTheyMean() {
  const QString help = w_->get<QPlainTextEdit>("txt_help")->toPlainText();
  for (const char* told :
       {"double-click it, press Return or click \"edit...\"", "\"Apply\" (Ctrl+Return)",
        "Ctrl+Z undo", "differs from the opened fullflash"})
    QVERIFY2(help.contains(QString::fromLatin1(told)), told);
  w_->clickNode(2);
  w_->click("cmd_invert");
  QVERIFY(w_->form->nodeMarkedChanged(2));
  QVERIFY(w_->form->nodeItem(2)->toolTip(0).startsWith("differs from the opened fullflash"));
}

void MainFormKeepWorkTest::theWorkbenchOpensCentredOverTheWindow() {
  w_->form->move(w_->form->pos() + QPoint(37, 21));  // off the screen's centre
  editor::Workbench* bench = edit(2);
  QVERIFY(bench);
  // Centred, as far as the screen lets it: this one is about as wide as the
  // test's screen, so it is centred from top to bottom and kept on screen.
  const QRect screen = w_->form->screen()->availableGeometry();
  QVERIFY(screen.contains(bench->frameGeometry()));
  const QPoint offset = bench->frameGeometry().center() - w_->form->frameGeometry().center();
  QVERIFY2(std::abs(offset.y()) <= 2 &&
               (std::abs(offset.x()) <= 2 || bench->frameGeometry().left() <= screen.left() + 8 ||
                bench->frameGeometry().right() >= screen.right() - 8),
           qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(MainFormKeepWorkTest)
#include "mainform_keepwork_test.moc"
