// Files from the desktop on Sorvane's window: drops onto the window, the
// recent files of the path boxes, a file URL on the command line.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "testing/editorwindowtest.h"
#include "testing/recentmenutesting.h"
#include "ui/desktopfiles.h"
#include "ui/windowargs.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

using ui::testing::choose;
using ui::testing::recentEntries;
using ui::testing::withContextMenu;

namespace {

QList<QUrl> localUrls(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

// A drag of urls entering target at a point (by default near its corner,
// off the preview) and dropped there, as the window system delivers them;
// then the open that the drop queued. True when the window took the drag.
bool dropOn(QWidget* target, const QList<QUrl>& urls, QPoint at = QPoint(5, 5)) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// The fixture's files under names that say the opposite of what they hold.
struct Swapped {
  QString flash, detect;
};
Swapped misnamed(const Fixture& f) {
  Swapped s{f.dir + "/pictures.txt", f.dir + "/phone.bin"};
  QFile::copy(f.flash, s.flash);
  QFile::copy(f.detect, s.detect);
  return s;
}

// Counts how often a widget is shown: the progress bar once per search.
class ShowCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return QObject::eventFilter(watched, event);
  }
  int shows = 0;
};

}  // namespace

class DesktopFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }

  void dropOpensByContentNotName_data();
  void dropOpensByContentNotName();
  void dropOfBothOpensTheFullflashThenTheDetectFile();
  void dropOfAnUnknownSizeAsksAsTheButton();
  void dropsThatAreRefused_data();
  void dropsThatAreRefused();
  void dropDuringASearchIsRefused();
  void thePreviewKeepsItsDrops();
  void recentFilesInThePathBoxMenus();
  void startUpWithAFileUrl();
};

void DesktopFilesTest::dropOpensByContentNotName_data() {
  QTest::addColumn<bool>("detectFile");
  QTest::addColumn<bool>("autoscan");
  QTest::addColumn<QString>("target");  // where the drop lands
  QTest::newRow("fullflash") << false << false << "";
  QTest::newRow("fullflash on the tree") << false << false << "TreeView1";
  QTest::newRow("detect file") << true << false << "";
  QTest::newRow("detect file, autoscan, on a path box") << true << true << "txtSaveFile";
}

void DesktopFilesTest::dropOpensByContentNotName() {
  QFETCH(bool, detectFile);
  QFETCH(bool, autoscan);
  QFETCH(QString, target);
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const Swapped s = misnamed(f);
  Window w;
  // The other file is open already, so that each drop has its follow-up.
  w.settings.values = {{"Backupfile", s.flash.toStdString()},
                       {"ErkennFile", s.detect.toStdString()}};
  if (!detectFile) w.settings.values.erase("Backupfile");
  if (detectFile) w.settings.values.erase("ErkennFile");
  w.settings.values["AutoScan"] = autoscan ? "1" : "0";
  w.start();
  QWidget* on = target.isEmpty() ? w.form.get() : w.get<QWidget>(target.toLatin1().constData());
  QVERIFY(dropOn(on, localUrls({detectFile ? s.detect : s.flash})));
  QVERIFY(w.takeMessages().empty());
  QCOMPARE(w.text("txtFullflashFile"), s.flash);
  QCOMPARE(w.text("txtErkennfile"), s.detect);
  QCOMPARE(w.form->nodeTree().count(), 5);
  if (!detectFile) QCOMPARE(w.form->statusText(), s.flash + " loaded");
  // The search after opening a detect file follows the autoscan switch.
  QCOMPARE(w.picture(2), autoscan ? core::kPictureFound : core::kPictureNotSearched);
  if (autoscan) QCOMPARE(QString::fromStdString(w.row(2).strGefunden), "0x1000");
}

void DesktopFilesTest::dropOfBothOpensTheFullflashThenTheDetectFile() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const Swapped s = misnamed(f);
  Window w;
  w.settings.values = {{"AutoScan", "1"}};
  w.start();
  // The detect file first in the drop: the fullflash is still opened first,
  // and the elements are searched once, in it.
  ShowCounter searches;
  w.get<QWidget>("ProgressBar1")->installEventFilter(&searches);
  QVERIFY(dropOn(w.form.get(), localUrls({s.detect, s.flash})));
  QVERIFY(w.takeMessages().empty());
  QCOMPARE(w.text("txtFullflashFile"), s.flash);
  QCOMPARE(w.text("txtErkennfile"), s.detect);
  QCOMPARE(w.picture(2), core::kPictureFound);
  QCOMPARE(w.picture(5), core::kPictureNotFound);
  QCOMPARE(searches.shows, 1);
}

void DesktopFilesTest::dropOfAnUnknownSizeAsksAsTheButton() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString odd = dir.path() + "/odd.bin";
  writeFlash(odd, k4MiB + 1);
  Window w;
  w.settings.values = {{"Backupfile", f.flash.toStdString()}};
  w.start();
  w.prompter.pushAnswer(Answer::No);
  QVERIFY(dropOn(w.form.get(), localUrls({odd})));
  const auto shown = w.takeMessages();
  QCOMPARE(shown.size(), size_t(2));
  QCOMPARE(shown[0].text, "unknown Fullflash File, open anyway?");
  QCOMPARE(shown[0].title, "Warning");
  QCOMPARE(shown[0].icon, Icon::Exclamation);
  QCOMPARE(shown[0].buttons, Buttons::YesNo);
  QCOMPARE(shown[1].text, "Ungültige Datei");
  QCOMPARE(w.text("txtFullflashFile"), f.flash);  // the former one stays
  QCOMPARE(w.form->statusText(), QString::fromUtf8("ungültige Datei, nicht's geladen."));
}

void DesktopFilesTest::dropsThatAreRefused_data() {
  QTest::addColumn<QStringList>("names");  // files of the folder; "*" the folder itself
  QTest::addColumn<QString>("remote");     // a URL that names no local file
  QTest::addColumn<QString>("message");    // with "%1" for the folder
  QTest::newRow("empty file") << QStringList{"empty.bin"} << ""
                              << "%1/empty.bin is empty: it is neither a fullflash nor a "
                                 "detect file.";
  QTest::newRow("folder") << QStringList{"*"} << ""
                          << "%1 is not a file (Is a directory); drop a fullflash or a detect "
                             "file.";
  QTest::newRow("missing") << QStringList{"gone.bin"} << ""
                           << "%1/gone.bin cannot be read: No such file or directory.";
  QTest::newRow("two fullflashes") << QStringList{"flash.bin", "copy.bin"} << ""
                                   << "Two fullflashes were dropped; drop one at a time.";
  QTest::newRow("three files") << QStringList{"flash.bin", "detect.txt", "copy.bin"} << ""
                               << "3 files were dropped; drop a fullflash, a detect file or one "
                                  "of each.";
  QTest::newRow("remote file") << QStringList{"detect.txt"} << "sftp://host/flash.bin"
                               << "sftp://host/flash.bin is not a file on this computer; only "
                                  "local files can be opened.";
}

void DesktopFilesTest::dropsThatAreRefused() {
  QFETCH(QStringList, names);
  QFETCH(QString, remote);
  QFETCH(QString, message);
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  QFile::copy(f.flash, dir.path() + "/copy.bin");
  writeFlash(dir.path() + "/empty.bin", 0);
  QList<QUrl> urls;
  for (const QString& name : names)
    urls << QUrl::fromLocalFile(name == "*" ? dir.path() : dir.path() + "/" + name);
  if (!remote.isEmpty()) urls << QUrl(remote);
  Window w;
  w.start();
  QVERIFY(dropOn(w.form.get(), urls));
  const auto shown = w.takeMessages();
  QCOMPARE(shown.size(), size_t(1));
  QCOMPARE(shown[0].text, QString(message).replace("%1", dir.path()));
  QCOMPARE(shown[0].icon, Icon::Exclamation);
  QCOMPARE(shown[0].buttons, Buttons::Ok);
  // Nothing was opened, not even the good file among them.
  QCOMPARE(w.text("txtFullflashFile"), "no file opened");
  QCOMPARE(w.text("txtErkennfile"), "no file opened");
  QCOMPARE(w.form->nodeTree().count(), 0);
}

void DesktopFilesTest::dropDuringASearchIsRefused() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString other = dir.path() + "/other.bin";
  writeFlash(other, k4MiB);
  Window w;
  w.rememberFiles(f);
  w.start();
  bool entered = true;
  bool ran = false;
  // From the search's own event pump.
  QTimer::singleShot(0, w.form.get(), [&] {
    ran = w.form->busy();
    QMimeData data;
    data.setUrls(localUrls({other}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    entered = enter.isAccepted();
    // A drop that comes all the same is not taken either.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &drop);
  });
  w.click("cmdMultiSearch");
  QCoreApplication::processEvents();
  QVERIFY(ran);
  QVERIFY(!entered);
  QCOMPARE(w.text("txtFullflashFile"), f.flash);
  QVERIFY(w.takeMessages().empty());
  // Once the search has ended, the same drop opens the file.
  QVERIFY(dropOn(w.form.get(), localUrls({other})));
  QCOMPARE(w.text("txtFullflashFile"), other);
}

void DesktopFilesTest::thePreviewKeepsItsDrops() {
  // With no element shown the preview takes no picture; a file dropped there
  // is not opened as a fullflash either.
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.start();
  auto* preview = w.get<QWidget>("frmPreview");
  QVERIFY(!dropOn(preview, localUrls({f.flash}), preview->rect().center()));
  QVERIFY(!dropOn(w.get<QWidget>("outPic"), localUrls({f.flash})));
  QVERIFY(!dropOn(w.form.get(), localUrls({f.flash}),
                  preview->mapTo(w.form.get(), preview->rect().center())));
  QCoreApplication::processEvents();
  QCOMPARE(w.text("txtFullflashFile"), "no file opened");
  QVERIFY(w.takeMessages().empty());
  // Beside it, the same drop opens the file.
  QVERIFY(dropOn(w.get<QWidget>("cmdLoadAllPics"), localUrls({f.flash})));
  QCOMPARE(w.text("txtFullflashFile"), f.flash);
}

void DesktopFilesTest::recentFilesInThePathBoxMenus() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString second = dir.path() + "/second.bin";
  const QString gone = dir.path() + "/gone.bin";
  writeFlash(second, k4MiB);
  writeFlash(gone, k4MiB);
  Window w;
  w.start();
  auto* flashBox = w.get<QLineEdit>("txtFullflashFile");
  withContextMenu(flashBox, [](QMenu* menu) {
    QVERIFY(recentEntries(menu).isEmpty());
    bool none = false;
    for (const QAction* action : menu->actions())
      none = none || (action->text() == "No recent files" && !action->isEnabled());
    QVERIFY(none);
    menu->close();
  });
  // The offscreen platform lets a popup take the activation and does not
  // give it back when it closes; a desktop's window stays active.
  w.activate();
  for (const QString& flash : {gone, f.flash, second, f.flash}) {
    w.prompter.pushFile(flash);
    w.click("cmd_open");
  }
  w.prompter.pushFile(f.detect);
  w.click("cmd_openErkennfile");
  QVERIFY(QFile::remove(gone));

  // Newest first, each once; the missing file is shown, disabled.
  withContextMenu(flashBox, [&](QMenu* menu) {
    QStringList enabled;
    QCOMPARE(recentEntries(menu, &enabled), QStringList({f.flash, second, gone}));
    QCOMPARE(enabled, QStringList({f.flash, second}));
    choose(menu, second);
  });
  QCOMPARE(w.text("txtFullflashFile"), second);
  QCOMPARE(w.form->statusText(), second + " loaded");
  closeByX(w.form.get());
  QCOMPARE(w.settings.values["RecentFullflash1"], second.toStdString());
  QCOMPARE(w.settings.values["RecentFullflash2"], f.flash.toStdString());
  QCOMPARE(w.settings.values["RecentFullflash3"], gone.toStdString());
  QCOMPARE(w.settings.values["RecentFullflash4"], "");
  QCOMPARE(w.settings.values["RecentDetectFile1"], f.detect.toStdString());
  QCOMPARE(w.settings.values["Backupfile"], second.toStdString());

  // The next run offers them again; choosing the detect file opens it as
  // the button would, with the autoscan search.
  Window next;
  next.settings.values = w.settings.values;
  next.settings.values["ErkennFile"] = "";
  next.settings.values["AutoScan"] = "1";
  next.settings.values["Backupfile"] = f.flash.toStdString();
  next.start();
  QCOMPARE(next.form->nodeTree().count(), 0);
  withContextMenu(next.get<QLineEdit>("txtErkennfile"), [&](QMenu* menu) {
    QCOMPARE(recentEntries(menu), QStringList({f.detect}));
    choose(menu, f.detect);
  });
  QCOMPARE(next.text("txtErkennfile"), f.detect);
  QCOMPARE(next.picture(2), core::kPictureFound);
}

void DesktopFilesTest::startUpWithAFileUrl() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString flash = dir.path() + "/my flash #1.bin";
  QVERIFY(QFile::copy(f.flash, flash));
  const QString url = QString::fromLatin1(QUrl::fromLocalFile(flash).toEncoded());
  QVERIFY(url.contains("my%20flash%20%231.bin"));
  QString error;
  const std::optional<QStringList> files = ui::localPathsOfArguments(
      {url, "file://localhost" + QString::fromLatin1(QUrl::toPercentEncoding(f.detect, "/"))},
      error);
  QVERIFY2(files, qPrintable(error));
  Window w;
  w.start(*files);
  QCOMPARE(w.text("txtFullflashFile"), flash);
  QCOMPARE(w.text("txtErkennfile"), f.detect);
  QCOMPARE(w.picture(2), core::kPictureFound);  // both given: searched at once
}

QTEST_MAIN(DesktopFilesTest)
#include "mainform_desktop_test.moc"
