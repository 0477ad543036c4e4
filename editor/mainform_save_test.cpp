// Saving the fullflash from the window ("save file as...", "save", the
// questions before changes would be dropped, closing), every failure of a
// save leaving the target's bytes as they were, and the names the file
// dialogs propose.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "testing/editorwindowtest.h"
#include "testing/scriptedprompter.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

QString savedText(const QString& target, int companion) {
  return "Changes in " + target +
         " saved. Don't forget to run Grevlin's CRC Calculator.\r\ndetect File for this File is " +
         target + "_" + QString::number(companion) + ".txt";
}

QString overwriteQuestion(const QString& path) {
  return QString::fromUtf8("Wollen Sie die Datei ") + path +
         QString::fromUtf8(
             " wirklich überschreiben? Evtl. ruinieren Sie gerade Ihr letztes "
             "funktionierentes Full Backup!!!");
}

// The overwrite question when the file chosen is the opened fullflash.
QString overwriteFullflashQuestion(const QString& path) {
  return overwriteQuestion(path) +
         "\n\nThis file is the opened fullflash, your backup: Yes writes the pictures into it.";
}

// The fullflash as a save of it must read: Alpha inverted in place.
QByteArray withAlphaInverted(QByteArray flash) {
  flash.replace(kAlphaOffset, 4, fromHex("0FF0F00F"));
  return flash;
}

// Lowers the largest file this process may write, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t previous_ = SIG_DFL;
};

}  // namespace

class MainFormSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();  // every test and row starts empty
    QVERIFY(dir_->isValid());
    files_ = makeFixture(dir_->path());
    flashBytes_ = readAll(files_.flash);
  }

  void saveFileAsWritesAPatchedCopy();
  void saveFileAsOntoAnExistingFile_data();
  void saveFileAsOntoAnExistingFile();
  void saveButtonAsksForANameAndNumbersCompanions();
  void saveDialogProposesAFreshName();
  void saveOntoTheFullflashPatchesIt_data();
  void saveOntoTheFullflashPatchesIt();
  void saveWithoutAFullflashSaysSo();
  void pictureListedTwiceKeepsItsChange();
  void saveToACaseVariantMakesACopy();
  void saveWithoutSearchCopiesUnchanged();
  void saveFailuresKeepTheTarget_data();
  void saveFailuresKeepTheTarget();

  void closingAsksAboutChanges_data();
  void closingAsksAboutChanges();
  void openingAsksBeforeDroppingChanges();
  void closingNamesTheFullflash();
  void closingPatchesOnlyASaveOfThisFullflash();

  void fileDialogsProposeNamesOfTheirKind();
  void binaryDetectFileIsRefused();
  void binaryDetectFileIsRefusedAtStartUpAndOnReread();

 private:
  // Opened and searched, Alpha inverted: one unsaved change.
  void startChanged(Window& w) {
    w.start({files_.flash, files_.detect});
    QCOMPARE(w.picture(2), 1);
    w.clickNode(2);
    w.click("cmd_invert");
    QVERIFY(w.form->changed());
    w.prompter.clearShown();
  }
  QString path(const QString& name) const { return dir_->path() + '/' + name; }
  QStringList entries() const { return QDir(dir_->path()).entryList(QDir::Files, QDir::Name); }

  std::unique_ptr<QTemporaryDir> dir_;
  Fixture files_;
  QByteArray flashBytes_;
};

void MainFormSaveTest::saveFileAsWritesAPatchedCopy() {
  Window w;
  startChanged(w);
  const QString target = path("new.bin");
  w.prompter.pushFile(target);
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.shown().front().file.save, true);
  QCOMPARE(w.prompter.shown().front().file.filter, "Binary (*.bin)|*.bin|all (*.*)|*.*");
  QCOMPARE(readAll(target), withAlphaInverted(flashBytes_));
  QCOMPARE(readAll(files_.flash), flashBytes_);
  QVERIFY(readAll(target + "_1.txt").contains("\"0FF0F00F\"\r\n"));
  const auto messages = w.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].text, savedText(target, 1));
  QCOMPARE(messages[0].icon, Icon::Information);
  QCOMPARE(messages[0].buttons, Buttons::Ok);
  QCOMPARE(w.form->statusText(), target + " saved.");
  QCOMPARE(w.text("txtSaveFile"), target);
  QVERIFY(!w.form->changed());
}

void MainFormSaveTest::saveFileAsOntoAnExistingFile_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("Yes replaces it") << true;
  QTest::newRow("No keeps it") << false;
}

void MainFormSaveTest::saveFileAsOntoAnExistingFile() {
  QFETCH(bool, yes);
  Window w;
  startChanged(w);
  const QString target = path("old.bin");
  writeFlash(target, 10, {{0, "old bytes!"}});
  w.prompter.pushFile(target);
  w.prompter.pushAnswer(yes ? Answer::Yes : Answer::No);
  w.click("cmd_saveFile");
  const auto messages = w.prompter.messages();
  QCOMPARE(messages[0].text, overwriteQuestion(target));
  QCOMPARE(messages[0].title, "!!! ACHTUNG !!!");
  QCOMPARE(messages[0].icon, Icon::Critical);
  QCOMPARE(messages[0].buttons, Buttons::YesNo);
  QCOMPARE(messages[0].byDefault, Answer::No);
  QCOMPARE(w.text("txtSaveFile"), target);
  if (yes) {
    QCOMPARE(readAll(target), withAlphaInverted(flashBytes_));
    QCOMPARE(messages.size(), size_t(2));
  } else {
    QCOMPARE(readAll(target), QByteArray("old bytes!"));
    QCOMPARE(messages.size(), size_t(1));
    QVERIFY(!QFile::exists(target + "_1.txt"));
    QVERIFY(w.form->changed());
  }
}

void MainFormSaveTest::saveButtonAsksForANameAndNumbersCompanions() {
  Window w;
  startChanged(w);
  QCOMPARE(w.text("txtSaveFile"), "no file opened");
  w.click("cmdSavenow");  // the name dialog, cancelled
  QCOMPARE(w.prompter.shown().size(), size_t(1));
  QCOMPARE(w.prompter.shown().front().kind, ui::ScriptedPrompter::Shown::File);
  QCOMPARE(w.prompter.shown().front().file.save, true);
  QCOMPARE(w.text("txtSaveFile"), "no file opened");
  QVERIFY(!QFile::exists(QDir::current().filePath("no file opened")));
  QVERIFY(w.form->changed());

  const QString target = path("new.bin");
  w.prompter.pushFile(target);
  w.click("cmdSavenow");
  QCOMPARE(readAll(target), withAlphaInverted(flashBytes_));
  QVERIFY(QFile::exists(target + "_1.txt"));

  // Saving again asks before it overwrites, and numbers the next companion.
  w.prompter.clearShown();
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmdSavenow");
  QCOMPARE(w.prompter.messages()[0].text, overwriteQuestion(target));
  QCOMPARE(w.prompter.messages()[1].text, savedText(target, 2));
  QVERIFY(QFile::exists(target + "_2.txt"));

  // No empties the save path box.
  w.prompter.pushAnswer(Answer::No);
  w.click("cmdSavenow");
  QCOMPARE(w.text("txtSaveFile"), "no file opened");
  QVERIFY(!QFile::exists(target + "_3.txt"));
}

void MainFormSaveTest::saveDialogProposesAFreshName() {
  Window w;
  startChanged(w);
  // Return in the dialog takes a name of its own beside the fullflash.
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.shown().back().file.fileName, path("flash_patched.bin"));
  writeFlash(path("flash_patched.bin"), 1);
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.shown().back().file.fileName, path("flash_patched_2.bin"));
  // "save" without a save file asks with the same proposal.
  w.click("cmdSavenow");
  QCOMPARE(w.prompter.shown().back().file.fileName, path("flash_patched_2.bin"));

  w.prompter.clearShown();
  w.prompter.pushFile(path("flash_patched_2.bin"));
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.messages().size(), size_t(1));  // no question: "saved" only
  QCOMPARE(readAll(path("flash_patched_2.bin")), withAlphaInverted(flashBytes_));
  QCOMPARE(readAll(files_.flash), flashBytes_);
}

void MainFormSaveTest::saveOntoTheFullflashPatchesIt_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("its own name") << "name";
  QTest::newRow("through ./") << "dot";
  QTest::newRow("a symbolic link") << "symlink";
  QTest::newRow("a hard link") << "hardlink";
}

void MainFormSaveTest::saveOntoTheFullflashPatchesIt() {
  QFETCH(QString, how);
  QString chosen = files_.flash;
  if (how == "dot") chosen = dir_->path() + "/./flash.bin";
  if (how == "symlink") {
    chosen = path("link.bin");
    QVERIFY(QFile::link(files_.flash, chosen));
  }
  if (how == "hardlink") {
    chosen = path("hard.bin");
    QCOMPARE(
        ::link(QFile::encodeName(files_.flash).constData(), QFile::encodeName(chosen).constData()),
        0);
  }
  Window w;
  startChanged(w);
  w.prompter.pushFile(chosen);
  w.prompter.pushAnswer(Answer::No);
  w.click("cmd_saveFile");
  const auto asked = w.takeMessages();
  QCOMPARE(asked.size(), size_t(1));
  QCOMPARE(asked[0].text, overwriteFullflashQuestion(chosen));
  QCOMPARE(asked[0].title, "!!! ACHTUNG !!!");
  QCOMPARE(asked[0].byDefault, Answer::No);
  QCOMPARE(readAll(files_.flash), flashBytes_);

  // "save" asks the same for the path in the box; Yes writes into it.
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmdSavenow");
  QCOMPARE(w.prompter.messages()[0].text, overwriteFullflashQuestion(chosen));
  QCOMPARE(w.prompter.messages()[0].byDefault, Answer::No);
  QCOMPARE(readAll(chosen), withAlphaInverted(flashBytes_));
  if (how != "hardlink") QCOMPARE(readAll(files_.flash), withAlphaInverted(flashBytes_));
  QVERIFY(QFile::exists(chosen + "_1.txt"));
  QVERIFY(!w.form->changed());
}

void MainFormSaveTest::saveWithoutAFullflashSaysSo() {
  Window w;
  w.settings.values = {{"ErkennFile", files_.detect.toStdString()}};
  w.start();
  QCOMPARE(w.text("txtFullflashFile"), "no file opened");
  for (const char* button : {"cmd_saveFile", "cmdSavenow"}) {
    w.click(button);
    const auto shown = w.prompter.shown();
    QCOMPARE(shown.size(), size_t(1));  // no file dialog
    QCOMPARE(shown[0].kind, ui::ScriptedPrompter::Shown::Message);
    QCOMPARE(shown[0].text,
             "No fullflash is open: open one with \"open fullflash\" before saving.");
    QCOMPARE(shown[0].buttons, Buttons::Ok);
    w.prompter.clearShown();
  }
  QVERIFY(!QFile::exists(QDir::current().filePath("no file opened")));
  QCOMPARE(entries(), QStringList({"detect.txt", "flash.bin"}));
}

void MainFormSaveTest::pictureListedTwiceKeepsItsChange() {
  // Alpha listed twice: both entries are found at the same offset.
  writeDetectFile(files_.detect, {{"Logos", {{"Alpha", kAlphaHex, 2}, {"Again", kAlphaHex, 2}}}});
  Window w;
  w.start({files_.flash, files_.detect});
  QCOMPARE(w.row(2).strGefunden, w.row(3).strGefunden);
  w.clickNode(2);
  w.click("cmd_invert");  // the first entry changes, the second does not
  const QString target = path("new.bin");
  w.prompter.pushFile(target);
  w.click("cmd_saveFile");
  QCOMPARE(readAll(target), withAlphaInverted(flashBytes_));
  QCOMPARE(w.prompter.messages().back().text, savedText(target, 1));

  // The second entry changed otherwise: the save is refused, nothing written.
  QImage black(16, 2, QImage::Format_RGB32);
  black.fill(Qt::black);
  QVERIFY(black.save(path("black.png")));
  w.clickNode(3);
  w.prompter.pushFile(path("black.png"));
  w.click("cmdOpenPicture");
  w.prompter.clearShown();
  const QString refused = path("refused.bin");
  w.prompter.pushFile(refused);
  w.click("cmd_saveFile");
  const auto messages = w.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].text, "Error saving " + refused +
                                 ": the pictures \"Alpha\" at 0x1000 and \"Again\" at 0x1000 "
                                 "were changed differently where they overlap; nothing was "
                                 "written");
  QCOMPARE(messages[0].icon, Icon::Critical);
  QVERIFY(!QFile::exists(refused));
  QVERIFY(!QFile::exists(refused + "_1.txt"));
  QVERIFY(w.form->changed());
}

void MainFormSaveTest::saveToACaseVariantMakesACopy() {
  Window w;
  startChanged(w);
  const QString variant = path("FLASH.BIN");
  w.prompter.pushFile(variant);
  w.click("cmd_saveFile");
  // No such file yet on a case-sensitive file system: a new file, no warning,
  // and the opened fullflash keeps its bytes.
  QCOMPARE(w.prompter.messages().size(), size_t(1));
  QCOMPARE(readAll(variant), withAlphaInverted(flashBytes_));
  QCOMPARE(readAll(files_.flash), flashBytes_);
}

void MainFormSaveTest::saveWithoutSearchCopiesUnchanged() {
  Window w;
  w.rememberFiles(files_);
  w.start();
  const QString target = path("copy.bin");
  w.prompter.pushFile(target);
  w.click("cmd_saveFile");
  QCOMPARE(readAll(target), flashBytes_);
  QVERIFY(QFile::exists(target + "_1.txt"));
  QCOMPARE(w.prompter.messages()[0].text, savedText(target, 1));
}

void MainFormSaveTest::saveFailuresKeepTheTarget_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<bool>("targetExists");
  QTest::addColumn<QString>("cause");
  QTest::newRow("fullflash deleted") << "gone" << true << "No such file or directory";
  QTest::newRow("fullflash deleted, new target") << "gone" << false << "No such file or directory";
  QTest::newRow("read-only folder") << "readonly" << true << "Permission denied";
  QTest::newRow("write failing part way") << "limit" << true << "File too large";
}

void MainFormSaveTest::saveFailuresKeepTheTarget() {
  QFETCH(QString, failure);
  QFETCH(bool, targetExists);
  QFETCH(QString, cause);
  if (failure == "readonly" && geteuid() == 0) QSKIP("root writes into read-only folders");
  Window w;
  startChanged(w);
  const QString folder = path("out");
  QVERIFY(QDir().mkpath(folder));
  const QString target = folder + "/target.bin";
  const QByteArray old("the old bytes of the target");
  if (targetExists) writeFlash(target, old.size(), {{0, old}});
  if (failure == "gone") QVERIFY(QFile::remove(files_.flash));
  if (failure == "readonly")
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

  w.prompter.pushFile(target);
  if (targetExists) w.prompter.pushAnswer(Answer::Yes);
  {
    std::optional<FileSizeLimit> limit;
    if (failure == "limit") limit.emplace(1024 * 1024);
    w.click("cmd_saveFile");
  }
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const auto messages = w.prompter.messages();
  QVERIFY(!messages.empty());
  const auto& box = messages.back();
  QCOMPARE(box.icon, Icon::Critical);
  QCOMPARE(box.buttons, Buttons::Ok);
  QVERIFY2(box.text.contains(target) && box.text.contains(cause), qPrintable(box.text));
  if (failure == "gone") QVERIFY2(box.text.contains(files_.flash), qPrintable(box.text));
  if (targetExists)
    QCOMPARE(readAll(target), old);
  else
    QVERIFY(!QFile::exists(target));
  // Nothing half-written is left, no companion claims a save.
  QCOMPARE(QDir(folder).entryList(QDir::Files),
           targetExists ? QStringList({"target.bin"}) : QStringList());
  QVERIFY(w.form->changed());
  QVERIFY(!w.form->statusText().endsWith(" saved."));
}

void MainFormSaveTest::closingAsksAboutChanges_data() {
  QTest::addColumn<QString>("change");  // "", "invert" or "replace"
  QTest::addColumn<bool>("saveFileExists");
  QTest::addColumn<int>("answer");          // an Answer, or -1: the box closed by Escape or its X
  QTest::addColumn<bool>("dialogChooses");  // "save file as..." chooses a file, or is cancelled
  QTest::addColumn<bool>("closes");
  const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
  QTest::newRow("no change") << "" << true << -1 << true << true;
  QTest::newRow("inverted, save file, Yes") << "invert" << true << yes << true << true;
  QTest::newRow("inverted, save file, No") << "invert" << true << no << true << true;
  QTest::newRow("inverted, save file, Cancel") << "invert" << true << cancel << true << false;
  QTest::newRow("inverted, save file, Escape") << "invert" << true << -1 << true << false;
  QTest::newRow("replaced, no save file, Yes") << "replace" << false << yes << true << true;
  // Yes, then Cancel in the save dialog: nothing written, the window stays.
  QTest::newRow("replaced, no save file, Yes, dialog cancelled")
      << "replace" << false << yes << false << false;
  QTest::newRow("replaced, no save file, No") << "replace" << false << no << true << true;
  QTest::newRow("replaced, no save file, Cancel") << "replace" << false << cancel << true << false;
}

void MainFormSaveTest::closingAsksAboutChanges() {
  QFETCH(QString, change);
  QFETCH(bool, saveFileExists);
  QFETCH(int, answer);
  QFETCH(bool, dialogChooses);
  QFETCH(bool, closes);
  const bool yes = answer == int(Answer::Yes);
  // The save file is an earlier save of the fullflash, with another picture
  // where Alpha is: the closing save writes the current one into it.
  const QString save = path("save.bin");
  QByteArray saveBytes = flashBytes_;
  saveBytes.replace(kAlphaOffset, 4, fromHex("11223344"));
  if (saveFileExists) writeFlash(save, saveBytes.size(), {{0, saveBytes}});
  Window w;
  w.settings.values = {{"SaveFile", save.toStdString()}};
  w.start({files_.flash, files_.detect});
  w.clickNode(2);
  if (change == "invert") w.click("cmd_invert");
  if (change == "replace") {
    QImage black(16, 2, QImage::Format_RGB32);
    black.fill(Qt::black);
    QVERIFY(black.save(path("black.png")));
    w.prompter.pushFile(path("black.png"));
    w.click("cmdOpenPicture");
  }
  QCOMPARE(w.form->changed(), !change.isEmpty());
  w.prompter.clearShown();
  w.settings.values.clear();
  const QString chosen = path("chosen.bin");
  if (answer >= 0) w.prompter.pushAnswer(Answer(answer));
  if (!saveFileExists && yes)
    w.prompter.pushFile(dialogChooses ? std::optional(chosen) : std::nullopt);
  closeByX(w.form.get());

  QCOMPARE(w.form->isVisible(), !closes);
  QVERIFY(w.prompter.allAnswersUsed());
  QVERIFY(w.settings.values.count("cright"));  // closing stores the settings whatever follows
  const auto messages = w.prompter.messages();
  if (change.isEmpty()) {
    QVERIFY(messages.empty());
    QCOMPARE(readAll(save), saveBytes);
    return;
  }
  QCOMPARE(messages[0].title, QString::fromUtf8("Änderungen speichern?"));
  QCOMPARE(messages[0].icon, Icon::Question);
  QCOMPARE(messages[0].buttons, Buttons::YesNoCancel);
  if (saveFileExists) {
    QCOMPARE(messages[0].text,
             QString::fromUtf8("Änderungen in ") + save + QString::fromUtf8(" speichen?"));
    QCOMPARE(messages[0].byDefault, Answer::No);
    QCOMPARE(readAll(save), yes ? withAlphaInverted(flashBytes_) : saveBytes);
    QCOMPARE(QFile::exists(save + "_1.txt"), yes);
  } else {
    QVERIFY(messages[0].text.contains("save file as..."));
    const QByteArray expected = flashBytes_;
    if (yes && dialogChooses) {
      QByteArray black = expected;
      black.replace(kAlphaOffset, 4, fromHex("FFFFFFFF"));
      QCOMPARE(readAll(chosen), black);
      QCOMPARE(messages.back().text, savedText(chosen, 1));
    } else {
      QVERIFY(!QFile::exists(chosen));
    }
  }
  QCOMPARE(readAll(files_.flash), flashBytes_);
}

void MainFormSaveTest::openingAsksBeforeDroppingChanges() {
  const QString save = path("save.bin");
  writeFlash(save, flashBytes_.size(), {{0, flashBytes_}});
  Window w;
  w.settings.values = {{"SaveFile", save.toStdString()}};
  startChanged(w);

  // Opening the detect file again: No lets the change go.
  w.prompter.pushFile(files_.detect);
  w.prompter.pushAnswer(Answer::No);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.prompter.messages()[0].text,
           QString::fromUtf8("Änderungen in ") + save + QString::fromUtf8(" speichen?"));
  QCOMPARE(w.row(2).strErkennung, kAlphaHex);
  QVERIFY(!w.form->changed());

  // Opening a fullflash after a change: Yes saves into the save file first.
  w.click("cmdMultiSearch");
  w.clickNode(2);
  w.click("cmd_invert");
  w.prompter.clearShown();
  w.prompter.pushFile(files_.flash);
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmd_open");
  QCOMPARE(readAll(save), withAlphaInverted(flashBytes_));
  QCOMPARE(w.prompter.messages()[1].text, savedText(save, 1));
  QVERIFY(!w.form->changed());

  // Without a save file the question offers "save file as..."; cancelling
  // its dialog keeps the change and the files as they were.
  Window other;
  startChanged(other);
  other.prompter.pushFile(files_.detect);
  other.prompter.pushAnswer(Answer::Yes);
  other.click("cmd_openErkennfile");
  QVERIFY(other.prompter.messages()[0].text.contains("save file as..."));
  QCOMPARE(other.row(2).strErkennung, "0FF0F00F");
  QVERIFY(other.form->changed());
}

void MainFormSaveTest::closingNamesTheFullflash() {
  const QString hard = path("hard.bin");
  QCOMPARE(::link(QFile::encodeName(files_.flash).constData(), QFile::encodeName(hard).constData()),
           0);
  Window w;
  w.settings.values = {{"SaveFile", hard.toStdString()}};
  startChanged(w);
  closeByX(w.form.get());  // the question goes unanswered: closed by its X, Cancel
  QVERIFY(w.form->isVisible());
  const auto messages = w.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].text,
           QString::fromUtf8("Änderungen in ") + hard + QString::fromUtf8(" speichen?") +
               "\n\nThis file is the opened fullflash, your backup: Yes writes the pictures "
               "into it.");
  QCOMPARE(messages[0].byDefault, Answer::No);
  QCOMPARE(readAll(files_.flash), flashBytes_);
}

void MainFormSaveTest::closingPatchesOnlyASaveOfThisFullflash() {
  // A save file made from another fullflash: other bytes outside the pictures.
  const QString save = path("other.bin");
  QByteArray otherBytes = flashBytes_;
  otherBytes[5] = 'M';
  writeFlash(save, otherBytes.size(), {{0, otherBytes}});
  Window w;
  w.settings.values = {{"SaveFile", save.toStdString()}};
  startChanged(w);
  w.prompter.pushAnswer(Answer::Yes);  // "Änderungen in ... speichen?"
  w.prompter.pushAnswer(Answer::Yes);  // a fresh copy instead
  const QString fresh = path("flash_patched.bin");
  w.prompter.pushFile(fresh);
  closeByX(w.form.get());
  QVERIFY(!w.form->isVisible());

  const auto shown = w.prompter.shown();
  QCOMPARE(shown.size(), size_t(4));
  QCOMPARE(shown[1].text, save + " was not saved from the opened fullflash " + files_.flash +
                              ": the two differ at 0x5, outside the pictures. It is left as it "
                              "was.\n\nSave a fresh copy of the opened fullflash with the "
                              "pictures under another name?");
  QCOMPARE(shown[1].buttons, Buttons::YesNo);
  QCOMPARE(shown[2].kind, ui::ScriptedPrompter::Shown::File);
  QCOMPARE(shown[2].file.fileName, fresh);
  QCOMPARE(shown[3].text, savedText(fresh, 1));
  QCOMPARE(readAll(save), otherBytes);
  QVERIFY(!QFile::exists(save + "_1.txt"));
  QCOMPARE(readAll(fresh), withAlphaInverted(flashBytes_));
  QCOMPARE(readAll(files_.flash), flashBytes_);
}

void MainFormSaveTest::fileDialogsProposeNamesOfTheirKind() {
  Window w;
  w.start({files_.flash, files_.detect});
  auto lastDialog = [&w] { return w.prompter.shown().back().file; };
  w.click("cmd_open");
  QCOMPARE(lastDialog().fileName, files_.flash);
  w.click("cmd_openErkennfile");
  QCOMPARE(lastDialog().fileName, files_.detect);

  // "save bmp": the picture's label beside the fullflash, numbered when taken.
  w.clickNode(2);
  w.click("cmd_savebmp");
  QCOMPARE(lastDialog().fileName, path("Alpha.bmp"));
  w.prompter.pushFile(path("Alpha.bmp"));
  w.click("cmd_savebmp");
  QVERIFY(QFile::exists(path("Alpha.bmp")));
  w.click("cmd_savebmp");
  QCOMPARE(lastDialog().fileName, path("Alpha_2.bmp"));
  // Overwriting a bitmap is asked with No as the default.
  w.prompter.clearShown();
  w.prompter.pushFile(path("Alpha.bmp"));
  w.click("cmd_savebmp");
  QCOMPARE(w.prompter.messages().size(), size_t(1));
  QCOMPARE(w.prompter.messages()[0].byDefault, Answer::No);
  // "..." proposes the last bitmap.
  w.click("cmdOpenPicture");
  QCOMPARE(lastDialog().fileName, path("Alpha.bmp"));
  QCOMPARE(lastDialog().filter, "Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");

  // Save All's question may overwrite a folder of files: No is its default.
  w.prompter.clearShown();
  w.prompter.pushFile(path("wird ignoriert"));
  w.click("cmdSaveAllPics");
  QCOMPARE(w.prompter.messages().size(), size_t(1));
  QCOMPARE(w.prompter.messages()[0].byDefault, Answer::No);
}

void MainFormSaveTest::binaryDetectFileIsRefused() {
  Window w;
  startChanged(w);
  // A detect file with a NUL byte after a line of text, and the fullflash.
  const QString nul = path("nul.txt");
  QByteArray text = readAll(files_.detect);
  text.insert(20, '\0');
  writeFlash(nul, text.size(), {{0, text}});
  for (const QString& chosen : {nul, files_.flash}) {
    w.prompter.pushFile(chosen);
    w.click("cmd_openErkennfile");
    const auto messages = w.takeMessages();
    QCOMPARE(messages.size(), size_t(1));  // no question about the changes
    QCOMPARE(messages[0].text, chosen +
                                   " is not a detect file: it holds binary data (a NUL byte in "
                                   "its first 4 KiB). Detect files are text.");
    QCOMPARE(messages[0].icon, Icon::Critical);
    QCOMPARE(w.text("txtErkennfile"), files_.detect);
    QCOMPARE(w.form->nodeTree().count(), 5);
    QCOMPARE(w.row(2).strErkennung, "0FF0F00F");
    QVERIFY(w.form->changed());
  }
}

void MainFormSaveTest::binaryDetectFileIsRefusedAtStartUpAndOnReread() {
  const QByteArray text = readAll(files_.detect);
  QByteArray binary = text;
  binary.insert(20, '\0');
  const QString expected = files_.detect +
                           " is not a detect file: it holds binary data (a NUL byte in its first "
                           "4 KiB). Detect files are text.";
  {
    // Remembered from the last run, and replaced by binary data since.
    writeFlash(files_.detect, binary.size(), {{0, binary}});
    Window w;
    w.rememberFiles(files_);
    w.start();
    const auto messages = w.takeMessages();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, expected);
    QCOMPARE(w.form->nodeTree().count(), 0);
    QCOMPARE(w.text("txtErkennfile"), QString("no file opened"));
  }
  {
    // Read when the window opened, replaced before "open fullflash" reads it again.
    writeFlash(files_.detect, text.size(), {{0, text}});
    Window w;
    w.start({files_.flash, files_.detect});
    QCOMPARE(w.form->nodeTree().count(), 5);
    const std::string alpha = w.row(2).strErkennung;
    w.takeMessages();
    writeFlash(files_.detect, binary.size(), {{0, binary}});
    w.prompter.pushFile(files_.flash);
    w.click("cmd_open");
    const auto messages = w.takeMessages();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, expected);
    QCOMPARE(w.form->nodeTree().count(), 5);
    QVERIFY(w.row(2).strErkennung == alpha);
  }
}

QTEST_MAIN(MainFormSaveTest)
#include "mainform_save_test.moc"
