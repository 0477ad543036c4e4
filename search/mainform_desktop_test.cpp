// Files from the desktop on Quendal's window: drops onto the window, the
// recent files of the path boxes, a file URL on the command line.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "testing/recentmenutesting.h"
#include "testing/searchwindowtest.h"
#include "ui/desktopfiles.h"
#include "ui/windowargs.h"

using namespace quendal;
using namespace quendal::testing;

using ui::testing::choose;
using ui::testing::recentEntries;
using ui::testing::withContextMenu;

namespace {

const QByteArray kDetect = detectFile({"\"[Logos]\"", "\"{Alpha}\"", "\"F00F0FF0\"", "\"2\""});

QList<QUrl> localUrls(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

// A drag entering target: true when the window takes it.
bool enters(QWidget* target, QMimeData& data, Qt::DropActions offered = Qt::CopyAction) {
  QDragEnterEvent enter(target->rect().center(), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  return enter.isAccepted();
}

// A drag of urls entering target and dropped there, then the open that the
// drop queued. True when the window took the drag; action: what it took it
// as.
bool dropOn(QWidget* target, const QList<QUrl>& urls, Qt::DropActions offered = Qt::CopyAction,
            Qt::DropAction* action = nullptr) {
  QMimeData data;
  data.setUrls(urls);
  if (!enters(target, data, offered)) return false;
  QDragMoveEvent move(target->rect().center(), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted() || move.dropAction() != Qt::CopyAction) return false;
  QDropEvent drop(QPointF(target->rect().center()), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  if (action != nullptr) *action = drop.dropAction();
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

}  // namespace

class DesktopFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void dropOpensByContentNotName();
  void dropOfBothOpensTheDetectFileThenTheFullflash();
  void dropsThatAreRefused();
  void dropsAreTakenAsCopies();
  void dropDuringAVisualSearchIsRefused();
  void recentFilesInThePathBoxMenus();
  void startUpWithAFileUrl();
};

void DesktopFilesTest::dropOpensByContentNotName() {
  WindowFixture f;
  const QString flash = f.write("pictures.txt", countingBytes(4096));
  const QString detect = f.write("phone.bin", kDetect);
  f.make();
  QVERIFY(!f.button("cmdOpen")->isEnabled());
  QVERIFY(dropOn(f.form.get(), localUrls({flash})));
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QCOMPARE(f.form->fullflashPath(), flash);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  QCOMPARE(f.tree()->topLevelItemCount(), 0);
  // Onto the detect file editor's tree, which takes only its own nodes.
  QVERIFY(dropOn(f.tree(), localUrls({detect})));
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(f.form->erkennFilePath(), detect);
  QVERIFY(itemByText(f.tree(), "Alpha"));
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QVERIFY(f.messageTexts().isEmpty());
}

void DesktopFilesTest::dropOfBothOpensTheDetectFileThenTheFullflash() {
  WindowFixture f;
  const QString flash = f.write("flash.bin", countingBytes(4096));
  const QString detect = f.write("detect.txt", kDetect);
  f.make();
  QVERIFY(dropOn(f.form.get(), localUrls({flash, detect})));
  QCOMPARE(f.form->fullflashPath(), flash);
  QCOMPARE(f.form->erkennFilePath(), detect);
  QVERIFY(itemByText(f.tree(), "Alpha"));
  // Opening a detect file disables Start; the fullflash after it enables it.
  QVERIFY(f.button("cmdOpen")->isEnabled());
}

void DesktopFilesTest::dropsThatAreRefused() {
  WindowFixture f;
  const QString flash = f.write("flash.bin", countingBytes(4096));
  const QString empty = f.write("empty.txt", QByteArray());
  QVERIFY(!empty.isEmpty());
  f.make();
  QVERIFY(dropOn(f.form.get(), localUrls({flash, empty})));
  QVERIFY(dropOn(f.form.get(), {QUrl("https://example.org/detect.txt")}));
  QCOMPARE(f.messageTexts(),
           QStringList({empty + " is empty: it is neither a fullflash nor a detect file.",
                        "https://example.org/detect.txt is not a file on this computer; only "
                        "local files can be opened."}));
  QCOMPARE(f.prompter.messages().front().icon, ui::Icon::None);
  QCOMPARE(f.form->fullflashPath(), QString());
  QCOMPARE(f.line("txtOpendFile")->text(), QString::fromLatin1(kNoFileOpened));
  QCOMPARE(f.line("txtErkennFile")->text(), QString::fromLatin1(kNoFileOpened));
}

// A file manager offers copy, move and link (and proposes a move with some
// keys held): the window takes a copy, so the file is never moved away; a
// source that offers only a move is refused.
void DesktopFilesTest::dropsAreTakenAsCopies() {
  WindowFixture f;
  const QString flash = f.write("flash.bin", countingBytes(4096));
  f.make();
  Qt::DropAction action = Qt::IgnoreAction;
  QVERIFY(dropOn(f.form.get(), localUrls({flash}), Qt::MoveAction | Qt::CopyAction | Qt::LinkAction,
                 &action));
  QCOMPARE(action, Qt::CopyAction);
  QCOMPARE(f.form->fullflashPath(), flash);
  QVERIFY(QFile::exists(flash));

  const QString other = f.write("other.bin", countingBytes(4096));
  QMimeData data;
  data.setUrls(localUrls({other}));
  QVERIFY(!enters(f.form.get(), data, Qt::MoveAction));
  QVERIFY(!dropOn(f.form.get(), localUrls({other}), Qt::MoveAction));
  QCOMPARE(f.form->fullflashPath(), flash);
}

void DesktopFilesTest::dropDuringAVisualSearchIsRefused() {
  WindowFixture f;
  const QString flash = f.write("flash.bin", countingBytes(64 * 1024));
  const QString other = f.write("other.bin", countingBytes(4096));
  const QString detect = f.write("detect.txt", kDetect);
  f.make({flash});
  bool entered = true;
  bool running = false;
  runSearch(f, [&](int n, int, qint64) {
    if (n != 3) return;
    running = f.form->runningJob() == Job::VisualSearch;
    QMimeData data;
    data.setUrls(localUrls({other, detect}));
    entered = enters(f.form.get(), data);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.get(), &drop);
    QVERIFY(f.clickOn("cmdStop"));
  });
  QCoreApplication::processEvents();
  QVERIFY(running);
  QVERIFY(!entered);
  QCOMPARE(f.form->fullflashPath(), flash);
  QCOMPARE(f.form->erkennFilePath(), QString());
  QVERIFY(f.messageTexts().isEmpty());
}

void DesktopFilesTest::recentFilesInThePathBoxMenus() {
  WindowFixture f;
  const QString first = f.write("first.bin", countingBytes(4096));
  const QString second = f.write("second.bin", countingBytes(4096));
  const QString gone = f.write("gone.bin", countingBytes(4096));
  const QString detect = f.write("detect.txt", kDetect);
  f.make();
  for (const QString& flash : {gone, first, second}) f.openFlash(flash);
  f.openDetect(detect);
  QVERIFY(QFile::remove(gone));
  withContextMenu(f.line("txtOpendFile"), [&](QMenu* menu) {
    QStringList enabled;
    QCOMPARE(recentEntries(menu, &enabled), QStringList({second, first, gone}));
    QCOMPARE(enabled, QStringList({second, first}));
    choose(menu, first);
  });
  QCOMPARE(f.form->fullflashPath(), first);
  QCOMPARE(f.line("txtOpendFile")->text(), first);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  f.form->close();
  QCOMPARE(f.settings.values["RecentFullflash1"], first.toStdString());
  QCOMPARE(f.settings.values["RecentFullflash2"], second.toStdString());
  QCOMPARE(f.settings.values["RecentFullflash3"], gone.toStdString());
  QCOMPARE(f.settings.values["RecentDetectFile1"], detect.toStdString());
  QCOMPARE(f.settings.values["Backupfile"], first.toStdString());

  // The next run: the detect file's box offers it, and choosing it reads it.
  f.settings.values["ErkennFile"] = "";
  f.make();
  QCOMPARE(f.tree()->topLevelItemCount(), 0);
  withContextMenu(f.line("txtErkennFile"), [&](QMenu* menu) {
    QCOMPARE(recentEntries(menu), QStringList({detect}));
    choose(menu, detect);
  });
  QCOMPARE(f.form->erkennFilePath(), detect);
  QVERIFY(itemByText(f.tree(), "Alpha"));

  // A detect file saved under a new name is offered too, first.
  const QString copy = f.path("copy.txt");
  // Offscreen, the window is not made active again after the menu by itself.
  QVERIFY(quendal::testing::activate(f.form.get()));
  QVERIFY(f.page(1));
  f.prompter.pushFile(copy);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.form->erkennFilePath(), copy);
  withContextMenu(f.line("txtErkennFile"), [&](QMenu* menu) {
    const QStringList entries = recentEntries(menu);
    menu->close();
    QCOMPARE(entries, QStringList({copy, detect}));
  });
}

void DesktopFilesTest::startUpWithAFileUrl() {
  WindowFixture f;
  const QString flash = f.write("my flash %1.bin", countingBytes(4096));
  const QString detect = f.write("detect.txt", kDetect);
  QString error;
  const std::optional<QStringList> files =
      ui::localPathsOfArguments({QString::fromLatin1(QUrl::fromLocalFile(flash).toEncoded()),
                                 QString::fromLatin1(QUrl::fromLocalFile(detect).toEncoded())},
                                error);
  QVERIFY2(files, qPrintable(error));
  f.make(*files);
  QCOMPARE(f.form->fullflashPath(), flash);
  QCOMPARE(f.form->erkennFilePath(), detect);
  QVERIFY(f.button("cmdOpen")->isEnabled());
}

QTEST_MAIN(DesktopFilesTest)
#include "mainform_desktop_test.moc"
