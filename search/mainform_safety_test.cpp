// Quendal's window against the traps of ordinary clicks: jobs started inside
// another job's event pump, closing during a job, cancelled dialogs, unsaved
// detect file edits, dialogs that propose a file of another kind, and the
// position boxes at the end of the file. Driven as mainform_test.cpp drives
// it: clicks and a ScriptedPrompter, settings in memory, fixtures of its own.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "imaging/settingsstore.h"
#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/scriptedprompter.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::Job;
using quendal::MainForm;

namespace {

using quendal::testing::detectFile;
using quendal::testing::itemByText;

struct Fixture : quendal::testing::WindowFixture {
  // The request of the last file dialog shown.
  ui::FileRequest lastDialog() const {
    for (auto it = prompter.shown().rbegin(); it != prompter.shown().rend(); ++it)
      if (it->kind == ui::ScriptedPrompter::Shown::File) return it->file;
    return {};
  }
  int dialogCount() const {
    int n = 0;
    for (const auto& s : prompter.shown()) n += s.kind == ui::ScriptedPrompter::Shown::File;
    return n;
  }
  // Adds a group through its button: an unsaved change of the tree.
  void addGroup(const QString& label) {
    QLineEdit* box = line("txtNewGroup");
    box->clear();
    QVERIFY(quendal::testing::typeInto(box, label));
    QVERIFY(quendal::testing::click(button("cmdNewMainGroup")));
  }
  // The tree as the user sees it: "label" for groups, "  label" for elements.
  QStringList treeLines() const {
    QStringList lines;
    QTreeWidget* t = tree();
    for (int g = 0; g < t->topLevelItemCount(); ++g) {
      QTreeWidgetItem* group = t->topLevelItem(g);
      lines << group->text(0);
      for (int e = 0; e < group->childCount(); ++e) lines << "  " + group->child(e)->text(0);
    }
    return lines;
  }
};

void select(QTreeWidget* tree, const QString& text) {
  QTreeWidgetItem* item = itemByText(tree, text);
  tree->setCurrentItem(item);
  item->setSelected(true);
}

// Two groups of two elements: rows 1..6.
QByteArray twoGroups() {
  return detectFile({"[Logos]", "{start}", "FF00", "1", "{end}", "00FF", "1", "[Icons]",
                     "{battery}", "0F0F", "2", "{antenna}", "F0F0", "2"});
}

QString unsavedQuestion() {
  return QString::fromUtf8(
      "Die Änderungen an der Erkenndatei sind noch nicht gespeichert. Jetzt speichern?");
}

// Runs `during` once, from inside the first event pump of whatever the next
// click starts.
void duringTheNextPump(MainForm& form, std::function<void()> during) {
  QTimer::singleShot(0, &form, std::move(during));
}

}  // namespace

class MainFormSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // One job at a time; closing ends any job.
  void startIsBlockedInsideAnotherJob_data();
  void startIsBlockedInsideAnotherJob();
  void closingEndsTheHexSearch();
  void closingEndsTheBitmapConversion();
  void cancelledDialogDuringAVisualSearchKeepsItsButtons();
  void detectFileWaitsForTheVisualSearch();

  // Unsaved detect file edits.
  void windowTitleMarksUnsavedChanges();
  void closingAsksAboutUnsavedChanges_data();
  void closingAsksAboutUnsavedChanges();
  void anotherDetectFileAsksAboutUnsavedChanges();
  void unsavedQuestionCancelledKeepsEverything_data();
  void unsavedQuestionCancelledKeepsEverything();

  // The tree is saved as it is shown.
  void elementUnderALoadedGroupReadsBackThere();

  // Dialogs propose files of their own kind; binary detect files refused.
  void dialogsProposeFilesOfTheirKind();
  void overwriteQuestionDefaultsToNo();
  void binaryDetectFileIsRefused();

  // After a save the header names the file saved; offsets within the file.
  void savedNameBecomesTheOpenDetectFile();
  void offsetBoxesStayWithinTheFile_data();
  void offsetBoxesStayWithinTheFile();
};

// ---------------------------------------------------------------------------
// One job at a time

void MainFormSafetyTest::startIsBlockedInsideAnotherJob_data() {
  QTest::addColumn<QString>("job");
  QTest::newRow("hex string search") << "search";
  QTest::newRow("bitmap conversion") << "bitmap";
}

void MainFormSafetyTest::startIsBlockedInsideAnotherJob() {
  QFETCH(QString, job);
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.writeLarge("flash.bin", 8 << 20));
  QPushButton* start = f.button("cmdOpen");
  QVERIFY(start->isEnabled());

  int rows = 0;
  connect(&form, &MainForm::rowDrawn, this, [&] {
    // A search that began anyway: end it, so the job below goes on.
    if (++rows == 1) f.button("cmdStop")->click();
  });
  bool startEnabled = true, searchEnabled = true, bitmapEnabled = true;
  Job running = Job::None;
  duringTheNextPump(form, [&] {
    running = form.runningJob();
    startEnabled = start->isEnabled();
    searchEnabled = f.button("cmdtxtSuchen")->isEnabled();
    bitmapEnabled = f.button("cmdOpenBmp")->isEnabled();
  });
  if (job == "search") {
    QVERIFY(f.page(4));
    f.line("txtSearchText")->setText("ab");
    QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
    QVERIFY(f.clickOn("cmdtxtSuchen"));
    QCOMPARE(running, Job::HexSearch);
  } else {
    QImage picture(8, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QString bmp = f.path("picture.bmp");
    QVERIFY(picture.save(bmp, "BMP"));
    QVERIFY(f.page(3));
    f.prompter.pushFile(bmp);
    QVERIFY(f.clickOn("cmdOpenBmp"));
    QCOMPARE(running, Job::BitmapConversion);
    QCOMPARE(quendal::boxText(f.get<QPlainTextEdit>("TXToutHex")), QString(128, QChar('F')));
  }
  QCOMPARE(rows, 0);
  QVERIFY(!startEnabled);
  QVERIFY(!searchEnabled);
  QVERIFY(!bitmapEnabled);
  // Afterwards everything is usable again.
  QCOMPARE(form.runningJob(), Job::None);
  QVERIFY(start->isEnabled());
  QVERIFY(f.button("cmdtxtSuchen")->isEnabled());
  QVERIFY(f.button("cmdOpenBmp")->isEnabled());
}

void MainFormSafetyTest::closingEndsTheHexSearch() {
  Fixture f;
  MainForm& form = f.make();
  // The text lies at the very end: a search that went on after the close
  // would find it and say so.
  f.openFlash(f.writeLarge("flash.bin", 16 << 20, "ab"));
  QVERIFY(f.page(4));
  f.line("txtSearchText")->setText("ab");
  QVERIFY(f.clickOn(QString::fromUtf8("cmdMöglichkeiten")));
  duringTheNextPump(form, [&] { form.close(); });
  QVERIFY(f.clickOn("cmdtxtSuchen"));
  QVERIFY(!form.isVisible());
  QVERIFY(f.prompter.messages().empty());
  QCOMPARE(form.runningJob(), Job::None);
  QCOMPARE(QString::fromStdString(f.settings.values["Backupfile"]), form.fullflashPath());
}

void MainFormSafetyTest::closingEndsTheBitmapConversion() {
  Fixture f;
  MainForm& form = f.make();
  QImage picture(8, 400, QImage::Format_RGB32);
  picture.fill(Qt::black);
  const QString bmp = f.path("picture.bmp");
  QVERIFY(picture.save(bmp, "BMP"));
  QVERIFY(f.page(3));
  f.prompter.pushFile(bmp);
  duringTheNextPump(form, [&] { form.close(); });
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QVERIFY(!form.isVisible());
  QCOMPARE(form.runningJob(), Job::None);
  // Ended before the end: no hex text, the last row not recoloured.
  QCOMPARE(quendal::boxText(f.get<QPlainTextEdit>("TXToutHex")), QString());
  const core::Surface& shown = f.get<ui::SurfaceWidget>("bmptohexPicture")->surface();
  QCOMPARE(shown.pixel(0, 399), int64_t{core::kBlack});
}

void MainFormSafetyTest::cancelledDialogDuringAVisualSearchKeepsItsButtons() {
  Fixture f;
  MainForm& form = f.make();
  const QString flash = f.writeLarge("flash.bin", 1 << 20);
  QVERIFY(f.openFlash(flash));
  QVERIFY(f.page(0));
  QPushButton* start = f.button("cmdOpen");
  QPushButton* stop = f.button("cmdStop");
  bool startAfter = false, stopAfter = false;
  int rows = 0;
  connect(&form, &MainForm::rowDrawn, this, [&] {
    ++rows;
    if (rows == 2) {
      f.prompter.pushFile(std::nullopt);
      QVERIFY(f.clickOn("cmdOpenFuBu"));
      startAfter = start->isEnabled();
      stopAfter = stop->isEnabled();
    }
    if (rows == 3) QVERIFY(quendal::testing::click(stop));
  });
  QVERIFY(quendal::testing::click(start));
  QCOMPARE(rows, 3);
  QVERIFY(startAfter);
  QVERIFY(stopAfter);
  QCOMPARE(form.fullflashPath(), flash);
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QVERIFY(start->isEnabled());
}

void MainFormSafetyTest::detectFileWaitsForTheVisualSearch() {
  Fixture f;
  MainForm& form = f.make();
  QVERIFY(f.openFlash(f.writeLarge("flash.bin", 1 << 20)));
  QVERIFY(f.page(0));
  const QString detect = f.write("detect.txt", twoGroups());
  QPushButton* start = f.button("cmdOpen");
  QPushButton* stop = f.button("cmdStop");
  QPushButton* openDetect = f.button("cmdOpenAutoFile");
  bool openEnabled = true, startEnabled = false, stopEnabled = false, pausedOpenEnabled = true;
  int dialogs = -1;
  int rows = 0;
  connect(&form, &MainForm::rowDrawn, this, [&] {
    ++rows;
    if (rows == 2) {
      // The button is disabled: a user cannot click it.
      openEnabled = openDetect->isEnabled();
      dialogs = f.dialogCount();
      startEnabled = start->isEnabled();
      stopEnabled = stop->isEnabled();
      QVERIFY(quendal::testing::click(start));  // pause, then go on
      pausedOpenEnabled = openDetect->isEnabled();
      QVERIFY(quendal::testing::click(start));
    }
    if (rows == 3) QVERIFY(quendal::testing::click(stop));
  });
  QVERIFY(quendal::testing::click(start));
  QCOMPARE(rows, 3);
  QVERIFY(!openEnabled);
  QVERIFY(!pausedOpenEnabled);
  QCOMPARE(dialogs, 1);  // the fullflash's only
  QCOMPARE(form.nodeTree().count(), 0);
  QVERIFY(startEnabled);
  QVERIFY(stopEnabled);
  // Once the strip is idle the detect file opens, and Start stays enabled.
  QVERIFY(openDetect->isEnabled());
  f.prompter.pushFile(detect);
  QVERIFY(quendal::testing::click(openDetect));
  QCOMPARE(form.nodeTree().count(), 6);
  QVERIFY(start->isEnabled());
}

// ---------------------------------------------------------------------------
// Unsaved detect file edits

void MainFormSafetyTest::windowTitleMarksUnsavedChanges() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  MainForm& form = f.make({f.path("none.bin"), detect});
  QVERIFY(form.windowTitle().contains("[*]"));
  QVERIFY(!form.isWindowModified());

  // Each kind of edit marks the title: a new group, a new element, a deletion.
  f.addGroup("Animations");
  QVERIFY(form.isWindowModified());
  f.prompter.pushFile(f.path("saved.txt"));
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QVERIFY(!form.isWindowModified());

  select(f.tree(), "Icons");
  f.line("txtNewZeilenumbruch")->setText("1");
  QVERIFY(f.clickOn("cmdNewElement"));
  QVERIFY(form.isWindowModified());
  f.prompter.pushFile(f.path("saved2.txt"));
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QVERIFY(!form.isWindowModified());

  select(f.tree(), "end");
  QTest::keyClick(f.tree(), Qt::Key_Delete);
  QVERIFY(form.isWindowModified());
  // A cancelled save keeps the mark; opening a file afresh clears it.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QVERIFY(form.isWindowModified());
  f.prompter.pushAnswer(ui::Answer::No);
  f.openDetect(detect);
  QVERIFY(!form.isWindowModified());
  QVERIFY(!form.detectChangesUnsaved());
}

void MainFormSafetyTest::closingAsksAboutUnsavedChanges_data() {
  QTest::addColumn<int>("answer");  // to the question
  QTest::addColumn<bool>("saveChosen");
  QTest::addColumn<bool>("closes");
  QTest::newRow("No: closes without saving") << int(ui::Answer::No) << false << true;
  QTest::newRow("Yes, saved: closes") << int(ui::Answer::Yes) << true << true;
  QTest::newRow("Yes, save cancelled: stays open") << int(ui::Answer::Yes) << false << false;
  QTest::newRow("Cancel: stays open") << int(ui::Answer::Cancel) << false << false;
}

void MainFormSafetyTest::closingAsksAboutUnsavedChanges() {
  QFETCH(int, answer);
  QFETCH(bool, saveChosen);
  QFETCH(bool, closes);
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  MainForm& form = f.make({f.path("none.bin"), detect});
  f.addGroup("Animations");
  const QString saved = f.path("saved.txt");
  f.prompter.pushAnswer(ui::Answer(answer));
  if (answer == int(ui::Answer::Yes))
    f.prompter.pushFile(saveChosen ? saved : std::optional<QString>());

  QCOMPARE(form.close(), closes);
  QCOMPARE(form.isVisible(), !closes);
  const auto messages = f.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].text, unsavedQuestion());
  QCOMPARE(messages[0].title, QString::fromUtf8("Änderungen speichern?"));
  QCOMPARE(messages[0].icon, ui::Icon::Question);
  QCOMPARE(messages[0].buttons, ui::Buttons::YesNoCancel);
  QVERIFY(f.prompter.allAnswersUsed());
  if (answer == int(ui::Answer::Yes)) {
    QVERIFY(f.lastDialog().save);
    QCOMPARE(f.lastDialog().fileName, detect);
  }
  QCOMPARE(QFile::exists(saved), saveChosen);
  if (saveChosen) QVERIFY(f.read(saved).contains("\"[Animations]\""));
  QCOMPARE(f.read(detect), twoGroups());  // never written without being chosen
  // The settings are stored only by a close that happens.
  QCOMPARE(f.settings.values.count("ErkennFile"), size_t(closes ? 1 : 0));
  if (closes) {
    QCOMPARE(QString::fromStdString(f.settings.values["ErkennFile"]), saveChosen ? saved : detect);
  } else {
    // The window keeps the tree and its mark.
    QCOMPARE(form.nodeTree().count(), 7);
    QVERIFY(form.isWindowModified());
  }
}

void MainFormSafetyTest::anotherDetectFileAsksAboutUnsavedChanges() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  const QString other = f.write("other.txt", detectFile({"[Other]"}));
  MainForm& form = f.make({f.path("none.bin"), detect});
  f.addGroup("Animations");

  // A cancelled open dialog asks nothing.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QVERIFY(f.prompter.messages().empty());

  // Yes, then the save dialog cancelled: the tree, its file and box stay.
  // The dialogs come in this order: the open dialog, then the save dialog.
  f.prompter.pushFile(other);
  f.prompter.pushAnswer(ui::Answer::Yes);
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.prompter.messages().size(), size_t(1));
  QCOMPARE(f.prompter.messages()[0].text, unsavedQuestion());
  QVERIFY(f.lastDialog().save);
  QCOMPARE(form.nodeTree().count(), 7);
  QVERIFY(itemByText(f.tree(), "Animations"));
  QCOMPARE(form.erkennFilePath(), detect);
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QVERIFY(form.isWindowModified());

  // Yes and saved: the edits are in the file chosen, then the other opens.
  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(other);
  f.prompter.pushAnswer(ui::Answer::Yes);
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QVERIFY(f.read(saved).contains("\"[Animations]\""));
  QCOMPARE(f.treeLines(), QStringList{"Other"});
  QCOMPARE(form.erkennFilePath(), other);
  QVERIFY(!form.isWindowModified());

  // No: the edits go, the other file opens.
  f.addGroup("More");
  f.prompter.pushAnswer(ui::Answer::No);
  f.openDetect(detect);
  QCOMPARE(form.nodeTree().count(), 6);
  QCOMPARE(f.prompter.messages().size(), size_t(3));
  QVERIFY(f.prompter.allAnswersUsed());
}

// ---------------------------------------------------------------------------
// Saved as shown

void MainFormSafetyTest::elementUnderALoadedGroupReadsBackThere() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  MainForm& form = f.make({f.path("none.bin"), detect});
  select(f.tree(), "Logos");
  quendal::setBoxText(f.get<QPlainTextEdit>("txtNewElement"), "AA55");
  f.line("txtNewZeilenumbruch")->setText("1");
  f.line("txtNewBezeichnung")->setText("clock");
  QVERIFY(f.clickOn("cmdNewElement"));
  f.addGroup("Animations");
  select(f.tree(), "Animations");
  f.line("txtNewBezeichnung")->setText("frame");
  QVERIFY(f.clickOn("cmdNewElement"));
  select(f.tree(), "Icons");
  f.line("txtNewBezeichnung")->setText("signal");
  QVERIFY(f.clickOn("cmdNewElement"));
  const QStringList shown = f.tree()->topLevelItemCount() ? f.treeLines() : QStringList();
  QCOMPARE(shown, (QStringList{"Logos", "  start", "  end", "  clock", "Icons", "  battery",
                               "  antenna", "  signal", "Animations", "  frame"}));

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  // The loaded records keep their bytes and order; the new ones follow their
  // groups' last elements.
  QCOMPARE(f.read(saved).left(f.read(saved).indexOf("\"{clock}\"")),
           QByteArray("\"[Logos]\"\r\n\"{start}\"\r\n\"FF00\"\r\n\"1\"\r\n"
                      "\"{end}\"\r\n\"00FF\"\r\n\"1\"\r\n"));

  // Read again, the tree is the one that was shown.
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.treeLines(), shown);
  const int clock = form.nodeTree().findKey("CH 4");
  QVERIFY(clock > 0);
  QCOMPARE(form.nodeTree().node(clock).text, std::string("clock"));
  QCOMPARE(form.elementTable().row(4).strErkennung, std::string("AA55"));
}

// ---------------------------------------------------------------------------
// Dialogs and their files

void MainFormSafetyTest::dialogsProposeFilesOfTheirKind() {
  Fixture f;
  f.make();
  const QString flash = f.write("flash.bin", QByteArray(64, '\xFF'));
  const QString detect = f.write("detect.txt", twoGroups());
  QImage picture(8, 2, QImage::Format_RGB32);
  picture.fill(Qt::white);
  const QString bmp = f.path("picture.bmp");
  QVERIFY(picture.save(bmp, "BMP"));

  // Nothing open: the open dialogs propose no name.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenFuBu"));
  QCOMPARE(f.lastDialog().fileName, QString());
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.lastDialog().fileName, QString());
  // Nor a picture: the save dialog proposes a bare detect file name.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.lastDialog().fileName, QString("detect.txt"));

  // With a fullflash open and no detect file: a new name in its folder.
  f.openFlash(flash);
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenFuBu"));
  QCOMPARE(f.lastDialog().fileName, flash);
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.lastDialog().fileName, f.path("detect_2.txt"));  // detect.txt is taken
  QVERIFY(QFile::remove(detect));
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.lastDialog().fileName, f.path("detect.txt"));

  // A picture chosen in between is proposed by its own dialog only.
  QVERIFY(f.page(3));
  f.prompter.pushFile(bmp);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QCOMPARE(f.lastDialog().fileName, QString());
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenBmp"));
  QCOMPARE(f.lastDialog().fileName, bmp);

  // With a detect file open, both detect dialogs propose it.
  const QString reopened = f.write("detect.txt", twoGroups());
  f.openDetect(reopened);
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.lastDialog().fileName, reopened);
  QVERIFY(f.page(1));
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.lastDialog().fileName, reopened);
  QVERIFY(f.lastDialog().save);
  QCOMPARE(f.lastDialog().filter, QString("Binary (*.txt)|*.txt|all (*.*)|*.*"));
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenFuBu"));
  QCOMPARE(f.lastDialog().fileName, flash);
  QVERIFY(f.prompter.messages().empty());
}

void MainFormSafetyTest::overwriteQuestionDefaultsToNo() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  f.make({f.path("none.bin"), detect});
  const QString bitmap = f.write("picture.bmp", "BM old picture");
  // Return, then Return: the dialog's choice, then the question's default.
  f.prompter.pushFile(bitmap);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  const auto question = f.prompter.messages().at(0);
  QCOMPARE(question.text,
           "Wollen Sie die Datei " + bitmap + QString::fromUtf8(" wirklich überschreiben?"));
  QCOMPARE(question.buttons, ui::Buttons::YesNo);
  QCOMPARE(question.byDefault, ui::Answer::No);
  QCOMPARE(f.read(bitmap), QByteArray("BM old picture"));
}

void MainFormSafetyTest::binaryDetectFileIsRefused() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  MainForm& form = f.make({f.path("none.bin"), detect});
  f.addGroup("Animations");
  QByteArray flash(4096, '\xFF');
  flash[100] = '\0';
  flash.replace(200, 12, "\"[Group]\"\r\n,");
  for (const QString& name : {QString("flash.bin"), QString("detect.bin")}) {
    const QString binary = f.write(name, flash);
    f.prompter.clearShown();
    f.openDetect(binary);
    const auto messages = f.prompter.messages();
    QCOMPARE(messages.size(), size_t(1));  // the refusal, no question
    QCOMPARE(messages[0].text, "Error in File (Erkenndatei): " + binary +
                                   " holds binary data (a NUL byte within its first 4 KiB), "
                                   "so it is no detect file; it was not read.");
    QCOMPARE(messages[0].buttons, ui::Buttons::Ok);
    // Nothing was touched: tree, edits, path and box.
    QCOMPARE(form.nodeTree().count(), 7);
    QVERIFY(itemByText(f.tree(), "Animations"));
    QVERIFY(form.isWindowModified());
    QCOMPARE(form.erkennFilePath(), detect);
    QCOMPARE(f.line("txtErkennFile")->text(), detect);
  }
  // A remembered detect file that holds binary data is refused at start-up.
  Fixture next;
  next.settings.values["ErkennFile"] = f.path("flash.bin").toStdString();
  next.make();
  QCOMPARE(next.prompter.messages().size(), size_t(1));
  QCOMPARE(next.form->nodeTree().count(), 0);
  QVERIFY(next.form->erkennFilePath().isEmpty());
}

// ---------------------------------------------------------------------------
// The header and the offsets

void MainFormSafetyTest::savedNameBecomesTheOpenDetectFile() {
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  MainForm& form = f.make({f.path("none.bin"), detect});
  const QString other = f.path("other.txt");
  f.prompter.pushFile(other);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.line("txtErkennFile")->text(), other);
  QCOMPARE(form.erkennFilePath(), other);
  // A failed save changes nothing.
  f.prompter.pushFile(f.path("no/such/folder/x.txt"));
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(form.erkennFilePath(), other);
  form.close();
  QCOMPARE(QString::fromStdString(f.settings.values["ErkennFile"]), other);
}

void MainFormSafetyTest::offsetBoxesStayWithinTheFile_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("offset");
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("shown");
  QTest::newRow("empty file") << 0 << "0"
                              << "7"
                              << "0x0";
  QTest::newRow("wider than what is left") << 10 << "8"
                                           << "7"
                                           << "0x9";
  QTest::newRow("ends exactly at the end") << 14 << "0"
                                           << "7"
                                           << "0xD";
  QTest::newRow("offset past the end") << 100 << "1000"
                                       << "7"
                                       << "0x63";
}

void MainFormSafetyTest::offsetBoxesStayWithinTheFile() {
  QFETCH(int, size);
  QFETCH(QString, offset);
  QFETCH(QString, width);
  QFETCH(QString, shown);
  Fixture f;
  f.make();
  f.openFlash(f.write("flash.bin", QByteArray(size, '\x55')));
  f.line("txtOffset")->setText(offset);
  f.line("txtZeilenumbruch")->setText(width);
  QVERIFY(f.page(0));
  QVERIFY(f.clickOn("cmdOpen"));
  QCOMPARE(f.prompter.messages().size(), size_t(1));  // "Dateieinde erreicht"
  QCOMPARE(f.line("txtPosOffset")->text(), shown);
  QCOMPARE(f.line("txtOffset")->text(), shown);
  QVERIFY(f.button("cmdOpen")->isEnabled());
}

void MainFormSafetyTest::unsavedQuestionCancelledKeepsEverything_data() {
  QTest::addColumn<bool>("escape");   // else the box's close button
  QTest::addColumn<bool>("closing");  // else opening another detect file
  QTest::newRow("Escape on closing") << true << true;
  QTest::newRow("close button on closing") << false << true;
  QTest::newRow("Escape on another detect file") << true << false;
  QTest::newRow("close button on another detect file") << false << false;
}

// The program's own question box, answered with the keyboard or its close
// button: neither means No.
void MainFormSafetyTest::unsavedQuestionCancelledKeepsEverything() {
  QFETCH(bool, escape);
  QFETCH(bool, closing);
  namespace t = quendal::testing;
  Fixture f;
  const QString detect = f.write("detect.txt", twoGroups());
  const QString other = f.write("other.txt", detectFile({"[Other]"}));
  MainForm& form = f.makeWithDialogs({f.path("none.bin"), detect});
  f.addGroup("Animations");
  QVERIFY(form.detectChangesUnsaved());

  QString asked;
  const auto cancelQuestion = [&](QWidget* box) {
    asked = box->windowTitle();
    if (escape) {
      if (!t::pressKey(Qt::Key_Escape)) box->close();
    } else {
      box->close();  // as the title bar's close button does
    }
  };
  if (closing) {
    t::whenDialogShows(cancelQuestion);
    QVERIFY(!form.close());
  } else {
    // The open dialog first, answered by typing the name and Return.
    t::whenDialogShows([&](QWidget* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name == nullptr) {
        dialog->close();
        return;
      }
      name->setText(other);
      t::whenDialogShows(cancelQuestion);
      if (!t::press(name, Qt::Key_Return)) dialog->close();
    });
    QVERIFY(f.clickOn("cmdOpenAutoFile"));
  }
  QCOMPARE(asked, QString::fromUtf8("Änderungen speichern?"));
  QVERIFY(form.isVisible());
  QVERIFY(form.detectChangesUnsaved());
  QVERIFY(itemByText(f.tree(), "Animations"));
  QCOMPARE(form.erkennFilePath(), detect);
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(f.read(detect), twoGroups());
  QCOMPARE(f.settings.values.count("ErkennFile"), size_t(0));  // no close happened
}

QTEST_MAIN(MainFormSafetyTest)
#include "mainform_safety_test.moc"
