#include "ui/prompter.h"
#include "testing/scriptedprompter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(ui::Icon)
Q_DECLARE_METATYPE(ui::Buttons)
Q_DECLARE_METATYPE(ui::Answer)

namespace {

// Runs act on the modal dialog of type T as soon as it is shown; act must
// close it. The dialogs block in their own event loop, so this is the way in.
template <typename T>
void whenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

struct FileDialogSeen {
  QString title;
  QStringList filters;
  QString preset;
  QString folder;
  bool save = false;
  bool confirmsOverwrite = true;
  bool readOnly = false;
  bool native = true;
  int fileMode = -1;
};

// Answers the next file dialog with path (empty: cancel) and records it.
void answerFileDialog(FileDialogSeen& seen, const QString& path) {
  whenShown<QFileDialog>([&seen, path](QFileDialog* dialog) {
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    seen.preset = dialog->selectedFiles().value(0);
    seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.folder = dialog->directory().absolutePath();
    seen.readOnly = dialog->testOption(QFileDialog::ReadOnly);
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen.fileMode = int(dialog->fileMode());
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    // As a user answers: the name put into the name box (as pasted), then
    // accepted. selectFile() would leave the box alone while it has the
    // keyboard focus, and whether it has it yet depends on the machine's timing.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) {
      dialog->reject();
      QFAIL("the file dialog has no name box");
    }
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it, the override runs
  });
}

}  // namespace

class PrompterTest : public QObject {
  Q_OBJECT

 private slots:
  void toQtFilter_data();
  void toQtFilter();
  void scriptedPrompterAnswersFromItsQueues();
  void qtMessageBox_data();
  void qtMessageBox();
  void qtFileDialogKeepsTheLastFolder();
  void qtFileDialogAcceptsAMissingNameWhenAsked();
  void fileDialogsCannotRenameOrDelete_data();
  void fileDialogsCannotRenameOrDelete();
  void qtQuestionDefaultButton_data();
  void qtQuestionDefaultButton();
  void scriptedNewElementAnswers();
  void qtNewElementAcceptsTheProposalWithReturn();
  void qtNewElementTakesATypedGroupAndCancels();
};

void PrompterTest::toQtFilter_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("expected");
  QTest::newRow("binary") << "Binary (*.bin)|*.bin|all (*.*)|*.*"
                          << "Binary (*.bin);;all (*)";
  QTest::newRow("bitmap") << "Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*"
                          << "Windows Bitmap (*.bmp);;all (*)";
  QTest::newRow("all only") << "all (*.*)|*.*"
                            << "all (*)";
  QTest::newRow("no parentheses") << "Pictures|*.bmp;*.png"
                                  << "Pictures (*.bmp *.png)";
  QTest::newRow("semicolons") << "Images (*.bmp;*.dib)|*.bmp;*.dib"
                              << "Images (*.bmp *.dib)";
  QTest::newRow("pattern only") << "|*.txt"
                                << "*.txt";
  QTest::newRow("empty") << ""
                         << "";
}

void PrompterTest::toQtFilter() {
  QFETCH(QString, filter);
  QFETCH(QString, expected);
  QCOMPARE(ui::toQtFilter(filter), expected);
}

void PrompterTest::scriptedPrompterAnswersFromItsQueues() {
  ui::ScriptedPrompter prompter("Sorvane");
  prompter.pushFile(QString("/tmp/a.bin"));
  prompter.pushFile(std::nullopt);
  prompter.pushAnswer(ui::Answer::Yes);
  QVERIFY(!prompter.allAnswersUsed());

  const ui::FileRequest request{true, "all (*.*)|*.*", "Ordner wählen", "wird ignoriert"};
  QCOMPARE(prompter.askFile(request), std::optional<QString>("/tmp/a.bin"));
  QCOMPARE(prompter.askFile(request), std::optional<QString>());  // queued cancel
  QCOMPARE(prompter.unscripted(), 0);
  QCOMPARE(prompter.message("Sure?", "!!! ACHTUNG !!!", ui::Icon::Critical, ui::Buttons::YesNo,
                            ui::Answer::No),
           ui::Answer::Yes);
  QVERIFY(prompter.allAnswersUsed());

  // Nothing left in the queues: cancel, No, and an OK box as always.
  QCOMPARE(prompter.askFile(ui::FileRequest{}), std::optional<QString>());
  QCOMPARE(prompter.message("Again?", "", ui::Icon::Question, ui::Buttons::YesNo), ui::Answer::No);
  QCOMPARE(prompter.message("Done", "", ui::Icon::Information, ui::Buttons::Ok), ui::Answer::Ok);
  QCOMPARE(prompter.unscripted(), 2);

  const auto& shown = prompter.shown();
  QCOMPARE(shown.size(), size_t{6});
  QCOMPARE(shown[0].kind, ui::ScriptedPrompter::Shown::File);
  QVERIFY(shown[0].file.save);
  QCOMPARE(shown[0].file.filter, QString("all (*.*)|*.*"));
  QCOMPARE(shown[0].file.title, QString("Ordner wählen"));
  QCOMPARE(shown[0].file.fileName, QString("wird ignoriert"));

  const auto messages = prompter.messages();
  QCOMPARE(messages.size(), size_t{3});
  QCOMPARE(messages[0].text, QString("Sure?"));
  QCOMPARE(messages[0].title, QString("!!! ACHTUNG !!!"));
  QCOMPARE(messages[0].icon, ui::Icon::Critical);
  QCOMPARE(messages[0].buttons, ui::Buttons::YesNo);
  QCOMPARE(messages[0].byDefault, ui::Answer::No);
  QCOMPARE(messages[1].byDefault, ui::Answer::Yes);
  QCOMPARE(messages[1].title, QString("Sorvane"));  // an empty title is the program's
  QCOMPARE(messages[2].buttons, ui::Buttons::Ok);

  prompter.clearShown();
  QVERIFY(prompter.shown().empty());
  QCOMPARE(prompter.unscripted(), 2);

  // The three-button box answers from the same queue; unscripted it is Cancel.
  prompter.pushAnswer(ui::Answer::Discard);
  QCOMPARE(prompter.message("Edits?", "", ui::Icon::Question, ui::Buttons::ApplyDiscardCancel),
           ui::Answer::Discard);
  QCOMPARE(prompter.message("Edits?", "", ui::Icon::Question, ui::Buttons::ApplyDiscardCancel),
           ui::Answer::Cancel);
  QCOMPARE(prompter.unscripted(), 3);
}

void PrompterTest::qtMessageBox_data() {
  QTest::addColumn<ui::Icon>("icon");
  QTest::addColumn<ui::Buttons>("buttons");
  QTest::addColumn<QString>("title");
  // A QMessageBox::StandardButton, 0 to close the box by its X, -1 for Escape.
  QTest::addColumn<int>("press");
  QTest::addColumn<ui::Answer>("answer");
  QTest::addColumn<int>("qtIcon");
  QTest::addColumn<QString>("shownTitle");
  QTest::addColumn<int>("qtButtons");

  const int yesNo = QMessageBox::Yes | QMessageBox::No;
  QTest::newRow("yes") << ui::Icon::Critical << ui::Buttons::YesNo << "!!! ACHTUNG !!!"
                       << int(QMessageBox::Yes) << ui::Answer::Yes << int(QMessageBox::Critical)
                       << "!!! ACHTUNG !!!" << yesNo;
  QTest::newRow("no") << ui::Icon::Exclamation << ui::Buttons::YesNo << "Warning"
                      << int(QMessageBox::No) << ui::Answer::No << int(QMessageBox::Warning)
                      << "Warning" << yesNo;
  QTest::newRow("closed question") << ui::Icon::Question << ui::Buttons::YesNo << "Q" << 0
                                   << ui::Answer::No << int(QMessageBox::Question) << "Q" << yesNo;
  QTest::newRow("ok, program title")
      << ui::Icon::Information << ui::Buttons::Ok << "" << int(QMessageBox::Ok) << ui::Answer::Ok
      << int(QMessageBox::Information) << "Quendal" << int(QMessageBox::Ok);
  QTest::newRow("no icon") << ui::Icon::None << ui::Buttons::Ok << "Fehler" << 0 << ui::Answer::Ok
                           << int(QMessageBox::NoIcon) << "Fehler" << int(QMessageBox::Ok);
  const int three = QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel;
  for (auto [name, press, answer] :
       {std::tuple{"apply", int(QMessageBox::Apply), ui::Answer::Apply},
        std::tuple{"discard", int(QMessageBox::Discard), ui::Answer::Discard},
        std::tuple{"cancel", int(QMessageBox::Cancel), ui::Answer::Cancel},
        std::tuple{"closed three-button box", 0, ui::Answer::Cancel}})
    QTest::newRow(name) << ui::Icon::Question << ui::Buttons::ApplyDiscardCancel << "Edits" << press
                        << answer << int(QMessageBox::Question) << "Edits" << three;
  // The question before changes would be dropped: only Yes and No go on.
  const int yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  for (auto [name, press, answer] :
       {std::tuple{"save: yes", int(QMessageBox::Yes), ui::Answer::Yes},
        std::tuple{"save: no", int(QMessageBox::No), ui::Answer::No},
        std::tuple{"save: cancel", int(QMessageBox::Cancel), ui::Answer::Cancel},
        std::tuple{"save: escape", -1, ui::Answer::Cancel},
        std::tuple{"save: closed", 0, ui::Answer::Cancel}})
    QTest::newRow(name) << ui::Icon::Question << ui::Buttons::YesNoCancel << "Änderungen speichern?"
                        << press << answer << int(QMessageBox::Question) << "Änderungen speichern?"
                        << yesNoCancel;
}

void PrompterTest::qtMessageBox() {
  QFETCH(ui::Icon, icon);
  QFETCH(ui::Buttons, buttons);
  QFETCH(QString, title);
  QFETCH(int, press);
  QFETCH(ui::Answer, answer);
  QFETCH(int, qtIcon);
  QFETCH(QString, shownTitle);
  QFETCH(int, qtButtons);

  QString seenTitle, seenText;
  int seenIcon = -1, seenButtons = -1;
  whenShown<QMessageBox>([&, press](QMessageBox* box) {
    seenTitle = box->windowTitle();
    seenText = box->text();
    seenIcon = box->icon();
    seenButtons = int(box->standardButtons());
    if (press > 0)
      box->button(QMessageBox::StandardButton(press))->click();
    else if (press < 0)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      box->close();
  });
  ui::QtPrompter prompter(nullptr, "Quendal");
  QCOMPARE(prompter.message("Dateieinde erreicht", title, icon, buttons), answer);
  QCOMPARE(seenText, QString("Dateieinde erreicht"));
  QCOMPARE(seenTitle, shownTitle);
  QCOMPARE(seenIcon, qtIcon);
  QCOMPARE(seenButtons, qtButtons);
}

void PrompterTest::qtFileDialogKeepsTheLastFolder() {
  QTemporaryDir dir;
  const QString flash = dir.filePath("fullflash.bin");
  QFile f(flash);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  ui::QtPrompter prompter(nullptr, "Sorvane");

  FileDialogSeen seen;
  answerFileDialog(seen, flash);
  QCOMPARE(prompter.askFile({false, "Binary (*.bin)|*.bin|all (*.*)|*.*", "Open", ""}),
           std::optional<QString>(flash));
  QCOMPARE(seen.title, QString("Open"));
  QCOMPARE(seen.filters, QStringList({"Binary (*.bin)", "all (*)"}));
  QVERIFY(!seen.save);
  QCOMPARE(seen.fileMode, int(QFileDialog::ExistingFile));

  // No preset: the dialog opens in the last folder and proposes no name, never
  // the file chosen before (a file of another kind, to be overwritten).
  answerFileDialog(seen, QString());
  QCOMPARE(prompter.askFile({true, "all (*.*)|*.*", "", ""}), std::optional<QString>());
  QCOMPARE(seen.folder, QFileInfo(flash).absolutePath());
  QCOMPARE(seen.preset, seen.folder);  // nothing selected: Qt reports the folder
  QVERIFY(seen.save);
  QVERIFY(!seen.confirmsOverwrite);  // the programs ask themselves

  // A bare preset name is placed in the last file's folder; a full path as it is.
  answerFileDialog(seen, dir.filePath("copy.bin"));
  QCOMPARE(prompter.askFile({true, "all (*.*)|*.*", "Ordner wählen", "wird ignoriert"}),
           std::optional<QString>(dir.filePath("copy.bin")));
  QCOMPARE(seen.title, QString("Ordner wählen"));
  QCOMPARE(seen.preset, dir.filePath("wird ignoriert"));

  QTemporaryDir other;
  answerFileDialog(seen, QString());
  QCOMPARE(prompter.askFile({true, "all (*.*)|*.*", "", other.filePath("new.bin")}),
           std::optional<QString>());
  QCOMPARE(seen.preset, other.filePath("new.bin"));
}

void PrompterTest::qtFileDialogAcceptsAMissingNameWhenAsked() {
  QTemporaryDir dir;
  ui::QtPrompter prompter(nullptr, "Sorvane");
  FileDialogSeen seen;
  // The folder dialog of "Load All" proposes "wird ignoriert", which does not
  // exist: Return must take it (the folder is what counts).
  whenShown<QFileDialog>([&seen](QFileDialog* dialog) {
    seen.fileMode = int(dialog->fileMode());
    seen.readOnly = dialog->testOption(QFileDialog::ReadOnly);
    // Return in the name box, as a user confirms the proposed name.
    QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  const auto chosen = prompter.askFile(
      {false, "all (*.*)|*.*", "Ordner wählen", dir.filePath("wird ignoriert"), true});
  QCOMPARE(chosen, std::optional<QString>(dir.filePath("wird ignoriert")));
  QCOMPARE(seen.fileMode, int(QFileDialog::AnyFile));
  QVERIFY(seen.readOnly);
}

void PrompterTest::fileDialogsCannotRenameOrDelete_data() {
  QTest::addColumn<bool>("save");
  QTest::newRow("open") << false;
  QTest::newRow("save") << true;
}

void PrompterTest::fileDialogsCannotRenameOrDelete() {
  QFETCH(bool, save);
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("keep"));
  QFile f(dir.filePath("flash.bin"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();

  QFileDialog dialog;
  ui::configureFileDialog(dialog, {save, "all (*.*)|*.*", "t", dir.filePath("flash.bin")},
                          QString());
  QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
  QVERIFY(dialog.testOption(QFileDialog::ReadOnly));
  auto* model = dialog.findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
  QVERIFY(model->isReadOnly());
  const QModelIndex file = model->index(dir.filePath("flash.bin"));
  const QModelIndex folder = model->index(dir.filePath("keep"));
  QVERIFY(file.isValid() && folder.isValid());
  QVERIFY(!(model->flags(file) & Qt::ItemIsEditable));
  QVERIFY(!(model->flags(folder) & Qt::ItemIsEditable));
  // What F2 or the context menu's "Rename" would end in: refused.
  QVERIFY(!model->setData(folder, "renamed", Qt::EditRole));

  // F2, a new name and Return on the selected entry in the dialog's own views
  // (Delete would end in Qt's delete question, refused by the read-only model).
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
    if (!view->isVisible() || view->model() == nullptr) continue;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
    QTest::keyClick(view, Qt::Key_F2);
    if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && editor != view) {
      QTest::keyClicks(editor, "gone");
      QTest::keyClick(editor, Qt::Key_Return);
    }
  }
  QVERIFY(QFileInfo(dir.filePath("flash.bin")).isFile());
  QVERIFY(QFileInfo(dir.filePath("keep")).isDir());
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
           QStringList({"flash.bin", "keep"}));
}

void PrompterTest::qtQuestionDefaultButton_data() {
  QTest::addColumn<ui::Answer>("byDefault");
  QTest::newRow("yes") << ui::Answer::Yes;
  QTest::newRow("no") << ui::Answer::No;
}

void PrompterTest::qtQuestionDefaultButton() {
  QFETCH(ui::Answer, byDefault);
  ui::Answer returned = ui::Answer::Ok;
  whenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  ui::QtPrompter prompter(nullptr, "Sorvane");
  returned = prompter.message("Overwrite?", "!!! ACHTUNG !!!", ui::Icon::Critical,
                              ui::Buttons::YesNo, byDefault);
  QCOMPARE(returned, byDefault);
}

void PrompterTest::scriptedNewElementAnswers() {
  ui::ScriptedPrompter prompter("Quendal");
  prompter.pushAcceptProposal();
  prompter.pushNewElement(ui::NewElementChoice{"Clock", "Icons"});
  prompter.pushCancelNewElement();
  const QStringList groups{"Icons", "Logos"};
  QCOMPARE(prompter.askNewElement(groups, "Picture at 0x10", "Found"),
           (std::optional<ui::NewElementChoice>{{"Picture at 0x10", "Found"}}));
  QCOMPARE(prompter.askNewElement(groups, "Picture at 0x20", "Found"),
           (std::optional<ui::NewElementChoice>{{"Clock", "Icons"}}));
  QCOMPARE(prompter.askNewElement(groups, "x", "y"), std::optional<ui::NewElementChoice>());
  QCOMPARE(prompter.unscripted(), 0);
  QVERIFY(prompter.allAnswersUsed());
  QCOMPARE(prompter.askNewElement(groups, "x", "y"), std::optional<ui::NewElementChoice>());
  QCOMPARE(prompter.unscripted(), 1);
  QCOMPARE(prompter.shown().size(), size_t{4});
  QCOMPARE(prompter.shown()[1].kind, ui::ScriptedPrompter::Shown::NewElement);
  QCOMPARE(prompter.shown()[1].groups, groups);
  QCOMPARE(prompter.shown()[1].proposedLabel, QString("Picture at 0x20"));
  QCOMPARE(prompter.shown()[1].proposedGroup, QString("Found"));
  QVERIFY(prompter.messages().empty());
}

void PrompterTest::qtNewElementAcceptsTheProposalWithReturn() {
  QString title;
  whenShown<QDialog>([&title](QDialog* dialog) {
    title = dialog->windowTitle();
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
  });
  ui::QtPrompter prompter(nullptr, "Quendal");
  QCOMPARE(prompter.askNewElement({"Icons", "Logos"}, "Picture at 0x1A2B", "Logos"),
           (std::optional<ui::NewElementChoice>{{"Picture at 0x1A2B", "Logos"}}));
  QCOMPARE(title, QString("add as element"));
}

void PrompterTest::qtNewElementTakesATypedGroupAndCancels() {
  whenShown<QDialog>([](QDialog* dialog) {
    auto* label = dialog->findChild<QLineEdit*>(ui::kNewElementLabelBox);
    auto* group = dialog->findChild<QComboBox*>(ui::kNewElementGroupBox);
    label->selectAll();
    QTest::keyClicks(label, "Clock");
    group->setFocus();
    group->lineEdit()->selectAll();
    QTest::keyClicks(group->lineEdit(), "Alarms");
    QTest::keyClick(group->lineEdit(), Qt::Key_Return);
  });
  ui::QtPrompter prompter(nullptr, "Quendal");
  QCOMPARE(prompter.askNewElement({"Icons"}, "Picture at 0x10", "Found"),
           (std::optional<ui::NewElementChoice>{{"Clock", "Alarms"}}));

  whenShown<QDialog>(
      [](QDialog* dialog) { QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape); });
  QCOMPARE(prompter.askNewElement({"Icons"}, "Picture at 0x10", "Found"),
           std::optional<ui::NewElementChoice>());
}

QTEST_MAIN(PrompterTest)
#include "prompter_test.moc"
