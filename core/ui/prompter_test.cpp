#include "prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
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
  bool save = false;
  bool confirmsOverwrite = true;
};

// Answers the next file dialog with path (empty: cancel) and records it.
void answerFileDialog(FileDialogSeen& seen, const QString& path) {
  whenShown<QFileDialog>([&seen, path](QFileDialog* dialog) {
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    seen.preset = dialog->selectedFiles().value(0);
    seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it, the override runs
    }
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
  void qtFileDialogKeepsTheLastName();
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
  QCOMPARE(prompter.message("Sure?", "!!! ACHTUNG !!!", ui::Icon::Critical, ui::Buttons::YesNo),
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
  QCOMPARE(messages[1].title, QString("Sorvane"));  // an empty title is the program's
  QCOMPARE(messages[2].buttons, ui::Buttons::Ok);

  prompter.clearShown();
  QVERIFY(prompter.shown().empty());
  QCOMPARE(prompter.unscripted(), 2);
}

void PrompterTest::qtMessageBox_data() {
  QTest::addColumn<ui::Icon>("icon");
  QTest::addColumn<ui::Buttons>("buttons");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("press");  // a QMessageBox::StandardButton, or 0 to close the box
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
    if (press != 0)
      box->button(QMessageBox::StandardButton(press))->click();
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

void PrompterTest::qtFileDialogKeepsTheLastName() {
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

  // No preset: the dialog starts on the name returned last time; cancel.
  answerFileDialog(seen, QString());
  QCOMPARE(prompter.askFile({true, "all (*.*)|*.*", "", ""}), std::optional<QString>());
  QCOMPARE(seen.preset, flash);
  QVERIFY(seen.save);
  QVERIFY(!seen.confirmsOverwrite);  // the programs ask themselves

  // A bare preset name is placed in the last file's folder.
  answerFileDialog(seen, dir.filePath("copy.bin"));
  QCOMPARE(prompter.askFile({true, "all (*.*)|*.*", "Ordner wählen", "wird ignoriert"}),
           std::optional<QString>(dir.filePath("copy.bin")));
  QCOMPARE(seen.title, QString("Ordner wählen"));
  QCOMPARE(seen.preset, dir.filePath("wird ignoriert"));
}

QTEST_MAIN(PrompterTest)
#include "prompter_test.moc"
