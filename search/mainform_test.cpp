// Quendal's window driven as a user drives it: clicks, keys and dialog
// answers from a ScriptedPrompter, settings in memory, fixtures written to a
// temporary folder by the tests themselves. This file: the window's controls
// and layout, start-up, closing and the two open buttons; each tool page has
// a test file of its own (mainform_<page>_test.cpp).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/scriptedprompter.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::countingBytes;
using quendal::testing::detectFile;
using quendal::testing::kH;
using quendal::testing::threeGroupsTenElements;

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void controlsHaveTheirCaptions_data();
  void controlsHaveTheirCaptions();
  void windowLayout();
  void startUpWithoutSettings();
  void startUpWithSettings_data();
  void startUpWithSettings();
  void closingStoresTheSettings();
  void openButtonsAndStartEnabling();
  void commandLineOpensBothFiles();
};

// ---------------------------------------------------------------------------
// The window and start-up

void MainFormTest::controlsHaveTheirCaptions_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  const auto row = [](const char* name, const char* text) {
    QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(text);
  };
  row("cmdOpenFuBu", "open fullflash   ");
  row("cmdOpenAutoFile", "  open detect file    ");
  row("cmdOpen", "Start");
  row("cmdStop", "Stop ");
  row("cmdReverse", "reverse");
  row("Frame1", "Description ");
  row("txtVisuellBeschreibung",
      "Die Visuelle Suche ist dafür da, noch nie gefundene Bilder zu suchen");
  row("frmSetup", " Search mode ");
  row("setupLBL_0", "New line after :   ");
  row("setupLBL_1", "Bytes (hex)");
  row("setupLBL_2", "Bytes (dec)");
  row("setupLBL_3", "Offset:");
  row("txtZeilenumbruch", "7");
  row("txtOffset", "0");
  row("chkPause", "Pause after single draw   ");
  row("txtPausetime", "1");
  row("Label2", "* 0.1s");
  row("Frame5", "actual Position  ");
  row("Label6", "Offset:");
  row("txtPosOffset", "");
  row("Label4", "kBytes");
  row("txtkBytes", "");
  row("Frame2", "new Element  ");
  row("Label7", "Element:");
  row("Label8", "Newline after:");
  row("Label9", " Label :    ");
  row("cmdNewElement", "new Element  ");
  row("Frame3", "new Groups ");
  row("Label10", " Label :    ");
  row("cmdNewMainGroup", "new Groups ");
  row("cmdSaveErkennfile", "  Detect file for append...  ");
  row("Frame4", " Manual Input   ");
  row("Label5_3", " New line after :  ");
  row("txtZeilenumbruchManuell", "7");
  row("Label1_3", "Bytes");
  row("cmdVerify", "verify");
  row("cmdCleartxtInput", "Clear");
  row("cmdView", "view");
  row("cmdSplit", "Split");
  row("Label3", "parts");
  row("txtSplitParts", "1");
  row("lblLen2", "402");
  row("cmdOpenBmp", "Open image ");
  row("TXToutHex", "");
  row("txtSearchText", "Text1");
  row("cmdMöglichkeiten", "  String     ");
  row("cmdtxtSuchen", "search");
}

void MainFormTest::controlsHaveTheirCaptions() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  Fixture f;
  f.form = std::make_unique<MainForm>(f.prompter, f.settings);
  QWidget* widget = f.form->findChild<QWidget*>(name);
  QVERIFY2(widget, qPrintable(name));
  QString actual;
  if (auto* b = qobject_cast<QAbstractButton*>(widget))
    actual = b->text();
  else if (auto* l = qobject_cast<QLabel*>(widget))
    actual = l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(widget))
    actual = e->text();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
    actual = quendal::boxText(p);
  else if (auto* g = qobject_cast<QGroupBox*>(widget))
    actual = g->title();
  else
    QFAIL("unexpected kind of control");
  QCOMPARE(actual, text);
}

void MainFormTest::windowLayout() {
  Fixture f;
  f.form = std::make_unique<MainForm>(f.prompter, f.settings);
  MainForm& form = *f.form;
  QCOMPARE(form.size(), QSize(874, 596));
  // Resizable, never below the design.
  QCOMPARE(form.minimumSize(), QSize(874, 596));
  QVERIFY(form.maximumWidth() > 874 && form.maximumHeight() > 596);
  QCOMPARE(form.windowTitle(), QString::fromUtf8(quendal::kProgramTitle) + "[*]");
  QCOMPARE(f.line("txtOpendFile")->text(), QString("No file opened       "));
  QVERIFY(f.line("txtOpendFile")->isReadOnly());
  QCOMPARE(f.line("txtErkennFile")->text(), QString("No file opened       "));

  auto* tabs = f.get<QTabWidget>("SSTab1");
  QVERIFY(tabs);
  const QStringList captions = {"Visual Search ", "Detectfile Edit", " Manual Input   ",
                                "bmb to hex", "txtSearch"};
  QCOMPARE(tabs->count(), captions.size());
  for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), captions[i]);
  QCOMPARE(tabs->currentIndex(), 1);
  QCOMPARE(tabs->geometry(), QRect(216, 80, 649, 385));

  auto* outPic = f.get<ui::SurfaceWidget>("outPic");
  QVERIFY(outPic);
  QCOMPARE(outPic->geometry(), QRect(8, 8, 185, 577));
  QCOMPARE(outPic->height() - 5, kH);
  QCOMPARE(f.strip().pixel(100, 300), int64_t{core::kWhite});
  QCOMPARE(form.rowOffsets().size(), size_t(577));
  QVERIFY(f.get<QScrollBar>("VScroll1"));
  QCOMPARE(f.get<QScrollBar>("VScroll1")->minimum(), 0);
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());
  QVERIFY(f.get<QTreeWidget>("TreeView1"));
  QVERIFY(f.get<QListWidget>(QString::fromUtf8("ListMöglichkeiten")));
  QVERIFY(f.get<ui::SurfaceWidget>("bmptohexPicture"));
  QVERIFY(f.get<QPlainTextEdit>("Text1"));
  QVERIFY(f.get<QPlainTextEdit>("txtNewElement"));
  QVERIFY(!f.button("cmdOpen")->isEnabled());
  QVERIFY(f.get<QProgressBar>("SearchBar"));
}

void MainFormTest::startUpWithoutSettings() {
  Fixture f;
  MainForm& form = f.make();
  QCOMPARE(f.line("txtOpendFile")->text(), QString("No file opened      "));
  QCOMPARE(f.line("txtErkennFile")->text(), QString("No file opened      "));
  QVERIFY(!f.button("cmdOpen")->isEnabled());
  QCOMPARE(f.get<QTreeWidget>("TreeView1")->topLevelItemCount(), 0);
  QCOMPARE(f.get<QTabWidget>("SSTab1")->currentIndex(), 1);
  QCOMPARE(f.get<QCheckBox>("chkPause")->checkState(), Qt::Unchecked);
  QCOMPARE(f.line("txtPausetime")->text(), QString("1"));
  QVERIFY(!f.line("txtPausetime")->isEnabled());
  QVERIFY(form.windowTitle().endsWith("  -  Version: 1.0.23"));
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(!form.flags().boolForward);
  QVERIFY(form.fullflashPath().isEmpty());
  QVERIFY(f.prompter.shown().empty());
}

void MainFormTest::startUpWithSettings_data() {
  QTest::addColumn<QString>("chkPause");
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("pauseTimeEnabled");
  QTest::newRow("checked") << "1" << int(Qt::Checked) << true;
  QTest::newRow("greyed") << "2" << int(Qt::PartiallyChecked) << false;
  QTest::newRow("not a number") << "yes" << int(Qt::Unchecked) << false;
  QTest::newRow("out of range") << "3" << int(Qt::Unchecked) << false;
}

void MainFormTest::startUpWithSettings() {
  QFETCH(QString, chkPause);
  QFETCH(int, state);
  QFETCH(bool, pauseTimeEnabled);
  Fixture f;
  const QString flash = f.write("flash.bin", countingBytes(64));
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  f.settings.values["Backupfile"] = flash.toStdString();
  f.settings.values["ErkennFile"] = detect.toStdString();
  f.settings.values["chkPause"] = chkPause.toStdString();
  f.settings.values["txtPausetime"] = "25";
  MainForm& form = f.make();
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  QCOMPARE(form.fullflashPath(), flash);
  QCOMPARE(form.erkennFilePath(), detect);
  QCOMPARE(form.nodeTree().count(), 13);
  QCOMPARE(f.get<QTreeWidget>("TreeView1")->topLevelItemCount(), 3);
  QCOMPARE(int(f.get<QCheckBox>("chkPause")->checkState()), state);
  QCOMPARE(f.line("txtPausetime")->text(), QString("25"));
  QCOMPARE(f.line("txtPausetime")->isEnabled(), pauseTimeEnabled);
}

void MainFormTest::closingStoresTheSettings() {
  Fixture f;
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  const QString gone = f.path("deleted.bin");
  f.settings.values["Backupfile"] = gone.toStdString();  // no such file
  f.settings.values["ErkennFile"] = detect.toStdString();
  f.make();
  QCOMPARE(f.line("txtOpendFile")->text(), QString("No file opened      "));
  QVERIFY(f.form->fullflashPath().isEmpty());
  // Cancelling a second detect file keeps the tree and the remembered path.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(f.form->nodeTree().count(), 13);
  // An unreadable fullflash is still what the next exit stores.
  QVERIFY(f.openFlash(gone));
  QVERIFY(f.page(0));
  QVERIFY(f.clickOn("chkPause"));
  f.line("txtPausetime")->clear();
  QVERIFY(quendal::testing::typeInto(f.line("txtPausetime"), "12"));
  f.form->close();
  QCOMPARE(QString::fromStdString(f.settings.values["cright"]),
           QString::fromUtf8(quendal::kProgramTitle) + "  -  Version: 1.0.23");
  QCOMPARE(QString::fromStdString(f.settings.values["Backupfile"]), gone);
  QCOMPARE(QString::fromStdString(f.settings.values["ErkennFile"]), detect);
  QCOMPARE(f.settings.values["chkPause"], std::string("1"));
  QCOMPARE(f.settings.values["txtPausetime"], std::string("12"));

  // The next start-up clears the unusable path.
  Fixture next;
  next.settings.values = f.settings.values;
  next.make();
  QVERIFY(next.form->fullflashPath().isEmpty());
  next.form->close();
  QCOMPARE(next.settings.values["Backupfile"], std::string());
}

void MainFormTest::openButtonsAndStartEnabling() {
  Fixture f;
  MainForm& form = f.make();
  const QString flash = f.write("flash.bin", countingBytes(64));
  const QString detect = f.write("detect.txt", threeGroupsTenElements());

  f.openFlash(flash);
  QCOMPARE(f.prompter.shown().back().file.filter, QString("Binary (*.bin)|*.bin|all (*.*)|*.*"));
  QVERIFY(!f.prompter.shown().back().file.save);
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QVERIFY(f.button("cmdOpen")->isEnabled());

  f.prompter.pushFile(detect);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(f.prompter.shown().back().file.filter, QString("Text (*.txt)|*.txt|all (*.*)|*.*"));
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(form.nodeTree().count(), 13);
  QVERIFY(f.button("cmdOpen")->isEnabled());  // the fullflash is still open
  QCOMPARE(form.fullflashPath(), flash);

  // A cancelled fullflash dialog keeps the file and Start.
  f.openFlash(flash);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdOpenFuBu"));
  QCOMPARE(f.line("txtOpendFile")->text(), flash);
  QCOMPARE(form.fullflashPath(), flash);
  QVERIFY(f.button("cmdOpen")->isEnabled());

  // A fullflash that cannot be read keeps its path but not the button.
  const QString missing = f.path("missing.bin");
  f.openFlash(missing);
  QCOMPARE(form.fullflashPath(), missing);
  QCOMPARE(f.line("txtOpendFile")->text(), QString("No file opened      "));
  QVERIFY(!f.button("cmdOpen")->isEnabled());

  // A detect file that cannot be read: path cleared, tree kept.
  f.prompter.pushFile(f.path("missing.txt"));
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QVERIFY(form.erkennFilePath().isEmpty());
  QCOMPARE(form.nodeTree().count(), 13);

  // A broken detect file is reported, with what was read before the error.
  const QString broken = f.write("broken.txt", detectFile({"[G]", "{E}", "FF", "abc"}));
  f.prompter.pushFile(broken);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  const auto messages = f.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QVERIFY(messages[0].text.startsWith("Error in File (Erkenndatei): "));
  QCOMPARE(form.nodeTree().count(), 1);
  QCOMPARE(f.get<QTreeWidget>("TreeView1")->topLevelItemCount(), 1);
}

void MainFormTest::commandLineOpensBothFiles() {
  Fixture f;
  const QString flash = f.write("flash.bin", countingBytes(64));
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  MainForm& form = f.make({flash, detect});
  QCOMPARE(form.fullflashPath(), flash);
  QCOMPARE(form.erkennFilePath(), detect);
  QCOMPARE(form.nodeTree().count(), 13);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  QVERIFY(f.prompter.shown().empty());
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
