// Saving the fullflash from the window ("save file as...", "save", the
// questions before changes would be dropped, closing) and every failure of a
// save leaving the target's bytes as they were.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "windowtestsupport.h"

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
  void saveOntoTheFullflashPatchesIt();
  void saveToACaseVariantMakesACopy();
  void saveWithoutSearchCopiesUnchanged();
  void saveFailuresKeepTheTarget_data();
  void saveFailuresKeepTheTarget();

  void closingAsksAboutChanges_data();
  void closingAsksAboutChanges();
  void openingAsksBeforeDroppingChanges();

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

void MainFormSaveTest::saveOntoTheFullflashPatchesIt() {
  Window w;
  startChanged(w);
  w.prompter.pushFile(files_.flash);
  w.prompter.pushAnswer(Answer::Yes);
  w.click("cmd_saveFile");
  QCOMPARE(w.prompter.messages()[0].text, overwriteQuestion(files_.flash));
  QCOMPARE(readAll(files_.flash), withAlphaInverted(flashBytes_));
  QCOMPARE(entries(), QStringList({"detect.txt", "flash.bin", "flash.bin_1.txt"}));
  QVERIFY(!w.form->changed());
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
  QTest::addColumn<bool>("yes");
  QTest::newRow("no change") << "" << true << true;
  QTest::newRow("inverted, save file, Yes") << "invert" << true << true;
  QTest::newRow("inverted, save file, No") << "invert" << true << false;
  QTest::newRow("replaced, no save file, Yes") << "replace" << false << true;
  QTest::newRow("replaced, no save file, No") << "replace" << false << false;
}

void MainFormSaveTest::closingAsksAboutChanges() {
  QFETCH(QString, change);
  QFETCH(bool, saveFileExists);
  QFETCH(bool, yes);
  // The save file holds a mark the fullflash lacks: a save into it in place
  // keeps the mark, a copy of the fullflash would not.
  const QString save = path("save.bin");
  QByteArray saveBytes = flashBytes_;
  saveBytes[5] = 'M';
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
  w.prompter.pushAnswer(yes ? Answer::Yes : Answer::No);
  if (!saveFileExists) w.prompter.pushFile(chosen);
  w.form->close();

  QVERIFY(!w.form->isVisible());
  QVERIFY(w.settings.values.count("cright"));  // closing stores the settings whatever follows
  const auto messages = w.prompter.messages();
  if (change.isEmpty()) {
    QVERIFY(messages.empty());
    QCOMPARE(readAll(save), saveBytes);
    return;
  }
  QCOMPARE(messages[0].title, QString::fromUtf8("Änderungen speichern?"));
  QCOMPARE(messages[0].icon, Icon::Question);
  QCOMPARE(messages[0].buttons, Buttons::YesNo);
  if (saveFileExists) {
    QCOMPARE(messages[0].text,
             QString::fromUtf8("Änderungen in ") + save + QString::fromUtf8(" speichen?"));
    QCOMPARE(readAll(save), yes ? withAlphaInverted(saveBytes) : saveBytes);
    QCOMPARE(QFile::exists(save + "_1.txt"), yes);
  } else {
    QVERIFY(messages[0].text.contains("save file as..."));
    const QByteArray expected = flashBytes_;
    if (yes) {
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

QTEST_MAIN(MainFormSaveTest)
#include "mainform_save_test.moc"
