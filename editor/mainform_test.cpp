// The window's start-up, settings, the two open buttons, the searches and the
// status line, driven as a user would.
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "testing/editorwindowtest.h"
#include "testing/hostile_support.h"
#include "testing/scriptedprompter.h"
#include "testing/texteditorforms.h"

using namespace wintest;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { prepareApplication(); }

  void controlsAtFirstStart_data();
  void controlsAtFirstStart();
  void firstStartWithoutSettings();
  void restoreFromSettings_data();
  void restoreFromSettings();
  void restoreCheckBoxForms();
  void saveIniOnClose();

  void openFullflashSizeQuestion_data();
  void openFullflashSizeQuestion();
  void openFullflashCancelledOrMissing();
  void openFullflashRereadsDetectFileAndSearches();
  void openDetectFileBuildsTheTree();
  void detectFileReadError();
  void detectFilesFromTextEditors();
  void labelsFollowOneTextRule();
  void largeDetectFileInASmallMultipleOfItsSize();
  void statusLineRule();

  void searchesMarkTheTree_data();
  void searchesMarkTheTree();
  void searchesWithoutFullflashOrElements();
  void multiSearchRedrawsTheSelectedElement();
  void searchAsksBeforeDroppingChanges_data();
  void searchAsksBeforeDroppingChanges();
  void controlsDisabledWhileSearching();
  void searchOfAFullflashCutShortSaysSo();
  void closeDuringSearchIsHeldBack();
  void commandLineFiles();
  void hugeSparseFullflashOpensAfterTheQuestion();
};

// objectName, class, caption, enabled and shown right after a first start.
void MainFormTest::controlsAtFirstStart_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("shown");
  auto row = [](const char* name, const char* kind, const char* caption, bool enabled, bool shown) {
    QTest::newRow(name) << name << kind << QString::fromUtf8(caption) << enabled << shown;
  };
  row("frm_Files", "QGroupBox", "Files", true, true);
  row("txtFullflashFile", "QLineEdit", "no file opened", true, true);
  row("cmd_open", "QPushButton", "open fullflash", true, true);
  row("txtErkennfile", "QLineEdit", "no file opened", true, true);
  row("cmd_openErkennfile", "QPushButton", "open detect file", true, true);
  row("txtSaveFile", "QLineEdit", "no file opened", true, true);
  row("cmdSavenow", "QPushButton", "save", true, true);
  row("cmd_saveFile", "QPushButton", "save file as...", true, true);
  row("SSTab1", "QTabWidget", "", true, true);
  row("TreeView1", "QTreeWidget", "", true, true);
  row("cmd_Search", "QPushButton", "Search", true, false);
  row("cmdMultiSearch", "QPushButton", "Search", true, true);
  row("chkZoomPreview", "QCheckBox", "Zoom fit", true, true);
  row("frmPreview", "QGroupBox", "preview", true, true);
  row("testPicture", "ui::SurfaceWidget", "", true, false);
  row("outPic", "ui::SurfaceWidget", "", true, true);
  row("TestScrollH", "QScrollBar", "", true, false);
  row("testScrollV", "QScrollBar", "", true, false);
  row("cmd_invert", "QPushButton", "invert", false, true);
  row("cmd_savebmp", "QPushButton", "save bmp", false, true);
  row("cmdOpenPicture", "QPushButton", "...", false, true);
  row("cmdLoadAllPics", "QPushButton", "Load All", true, true);
  row("cmdSaveAllPics", "QPushButton", "Save All", true, true);
  row("Label1", "QLabel", "not available at the moment", true, true);
  row("chkSearchInvers", "QCheckBox", "Search for invers elements too (may be slower)", false,
      true);
  row("chkAutoScan", "QCheckBox", "Autoscan for the elements", true, true);
  row("chkHexData", "QCheckBox", "View Hex Data", true, true);
  row("chkShowStatus", "QCheckBox", "Show Status", true, true);
  row("chkFastPrint", "QCheckBox", "print pictures faster (may cause problems with win98)", true,
      true);
  row("txt_help", "QPlainTextEdit", "", true, true);
  row("Picture1", "ui::SurfaceWidget", "", true, true);
  row("PicSavePicture", "ui::SurfaceWidget", "", true, false);
  row("txtiNetAdresse", "QLineEdit", "Sorvane picture editor", true, true);
  row("lbl_temp", "QLineEdit", "", true, false);
  row("ProgressBar1", "QProgressBar", "", true, false);
  row("StatusBar1", "QStatusBar", "", true, true);
}

void MainFormTest::controlsAtFirstStart() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(QString, caption);
  QFETCH(bool, enabled);
  QFETCH(bool, shown);
  Window w;
  w.start();
  auto* control = w.get<QWidget>(name.toLatin1().constData());
  QVERIFY2(control, qPrintable(name));
  QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(control)) text = b->text();
  if (auto* e = qobject_cast<QLineEdit*>(control)) {
    text = e->text();
    QVERIFY(e->isReadOnly());
  }
  if (auto* g = qobject_cast<QGroupBox*>(control)) text = g->title();
  if (auto* l = qobject_cast<QLabel*>(control)) text = l->text();
  QCOMPARE(text, caption);
  // Enabled on its own (the tab control's pages are all enabled at rest).
  QCOMPARE(control->isEnabled(), enabled);
  QCOMPARE(!control->isHidden(), shown);
}

void MainFormTest::firstStartWithoutSettings() {
  Window w;
  w.start();
  QVERIFY(w.form->windowTitle().endsWith("  -  Version: 1.0.22"));
  QCOMPARE(w.form->windowTitle(), editor::captionWithVersion());
  QCOMPARE(w.form->size(), QSize(714, 508));
  // Resizable, never below the design.
  QCOMPARE(w.form->minimumSize(), QSize(714, 508));
  QVERIFY(w.form->maximumWidth() > 714 && w.form->maximumHeight() > 508);
  QCOMPARE(w.get<QWidget>("frm_Files")->geometry(), QRect(8, 8, 585, 129));
  QCOMPARE(w.get<QWidget>("SSTab1")->geometry(), QRect(8, 144, 585, 313));
  QCOMPARE(w.get<QWidget>("StatusBar1")->geometry(), QRect(0, 483, 714, 25));
  QCOMPARE(w.get<QWidget>("txtFullflashFile")->geometry(), QRect(16, 24, 433, 17));
  QCOMPARE(w.get<QWidget>("Picture1")->pos(), QPoint(600, 16));

  auto* tabs = w.get<QTabWidget>("SSTab1");
  QCOMPARE(tabs->count(), 4);
  QCOMPARE(tabs->tabText(0), "change pictures");
  QCOMPARE(tabs->tabText(1), "flash counter");
  QCOMPARE(tabs->tabText(2), "setup");
  QCOMPARE(tabs->tabText(3), "help");
  QCOMPARE(tabs->currentIndex(), 0);
  // Page positions count from the tab control's corner: the tree's top
  // lies 32 px below it, whatever the tab bar's height.
  auto* tree = w.get<QTreeWidget>("TreeView1");
  QCOMPARE(tree->mapTo(tabs, QPoint(0, 0)).x(), 8);
  QVERIFY(tree->mapTo(tabs, QPoint(0, 0)).y() >= tabs->tabBar()->height());

  QCOMPARE(w.get<QCheckBox>("chkShowStatus")->checkState(), Qt::Checked);
  QCOMPARE(w.get<QCheckBox>("chkZoomPreview")->checkState(), Qt::Checked);
  QCOMPARE(w.get<QCheckBox>("chkFastPrint")->checkState(), Qt::Checked);
  QCOMPARE(w.get<QCheckBox>("chkAutoScan")->checkState(), Qt::Unchecked);
  QCOMPARE(w.get<QCheckBox>("chkHexData")->checkState(), Qt::Unchecked);
  QCOMPARE(w.get<QCheckBox>("chkSearchInvers")->checkState(), Qt::Unchecked);
  QCOMPARE(tree->topLevelItemCount(), 0);
  QCOMPARE(w.form->statusText(), QString());
  QCOMPARE(w.form->lastShownNode(), -1);
  QVERIFY(!w.form->changed());
  const QString help = w.get<QPlainTextEdit>("txt_help")->toPlainText();
  QVERIFY(help.contains("- ") && help.contains("open fullflash") && help.contains("save file as"));
  QVERIFY(!help.contains("http") && !help.contains("www"));
  const core::Surface& banner = w.surface("Picture1")->surface();
  QCOMPARE(QSize(banner.width(), banner.height()), w.get<QWidget>("Picture1")->size());
  QVERIFY(banner.width() > 0 && banner.height() > 0);
  QVERIFY(!w.form->windowIcon().isNull());
  QVERIFY(w.prompter.shown().empty());
}

void MainFormTest::restoreFromSettings_data() {
  QTest::addColumn<QString>("autoScan");
  QTest::addColumn<bool>("flashExists");
  QTest::addColumn<QString>("status");
  QTest::addColumn<int>("alphaPicture");
  QTest::newRow("autoscan") << "1" << true << "searching elements...ok (2/3)ok" << 1;
  QTest::newRow("no autoscan") << "0" << true << "loading...ok" << 4;
  QTest::newRow("remembered fullflash gone") << "1" << false << "loading...ok" << 4;
}

void MainFormTest::restoreFromSettings() {
  QFETCH(QString, autoScan);
  QFETCH(bool, flashExists);
  QFETCH(QString, status);
  QFETCH(int, alphaPicture);
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString save = dir.path() + "/save.bin";
  writeFlash(save, 16);
  if (!flashExists) QVERIFY(QFile::remove(f.flash));
  Window w;
  w.settings.values = {{"Backupfile", f.flash.toStdString()},
                       {"ErkennFile", f.detect.toStdString()},
                       {"SaveFile", save.toStdString()},
                       {"AutoScan", autoScan.toStdString()},
                       {"SearchInvers", "1"}};
  w.start();
  QCOMPARE(w.text("txtFullflashFile"), flashExists ? f.flash : QString("no file opened"));
  QCOMPARE(w.text("txtErkennfile"), f.detect);
  QCOMPARE(w.text("txtSaveFile"), save);
  QCOMPARE(w.form->statusText(), status);
  QCOMPARE(w.get<QTreeWidget>("TreeView1")->topLevelItemCount(), 2);
  QCOMPARE(w.picture(2), alphaPicture);
  QCOMPARE(w.get<QCheckBox>("chkSearchInvers")->checkState(), Qt::Unchecked);
  QVERIFY(!w.form->changed());

  closeByX(w.form.get());
  QCOMPARE(w.settings.values["Backupfile"], flashExists ? f.flash.toStdString() : "no file opened");
  QCOMPARE(w.settings.values["SearchInvers"], "0");
}

void MainFormTest::restoreCheckBoxForms() {
  Window w;
  w.settings.values = {{"ShowStatus", "0"},     {"chkZoomPreview", "7"}, {"chkFastPrint", "x"},
                       {"ViewHexData", "2"},    {"AutoScan", " 1 "},     {"ErkennFile", "/nope"},
                       {"Backupfile", "/nope2"}};
  w.start();
  QCOMPARE(w.get<QCheckBox>("chkShowStatus")->checkState(), Qt::Unchecked);
  QCOMPARE(w.get<QCheckBox>("chkZoomPreview")->checkState(), Qt::Checked);  // 7: unreadable
  QCOMPARE(w.get<QCheckBox>("chkFastPrint")->checkState(), Qt::Checked);    // x: unreadable
  QCOMPARE(w.get<QCheckBox>("chkHexData")->checkState(), Qt::PartiallyChecked);
  QCOMPARE(w.get<QCheckBox>("chkAutoScan")->checkState(), Qt::Checked);
  QCOMPARE(w.text("txtErkennfile"), "no file opened");
  QCOMPARE(w.text("txtFullflashFile"), "no file opened");
  // Greyed is not checked: the hex line stays hidden.
  QVERIFY(w.get<QWidget>("lbl_temp")->isHidden());
  // The zoom setting chose the picture box on show.
  QVERIFY(!w.get<QWidget>("outPic")->isHidden());
  QVERIFY(w.get<QWidget>("testPicture")->isHidden());
}

void MainFormTest::saveIniOnClose() {
  Window w;
  w.settings.values = {{"ViewHexData", "2"}};
  w.start();
  w.setChecked("chkZoomPreview", false);
  closeByX(w.form.get());
  const std::vector<std::string> order = {
      "cright",   "Backupfile",  "ErkennFile", "SaveFile",       "SearchInvers",
      "AutoScan", "ViewHexData", "ShowStatus", "chkZoomPreview", "chkFastPrint"};
  QVERIFY(w.settings.order == order);
  auto& v = w.settings.values;
  QVERIFY(QString::fromStdString(v["cright"]).endsWith("  -  Version: 1.0.22"));
  QCOMPARE(v["Backupfile"], "no file opened");
  QCOMPARE(v["ErkennFile"], "no file opened");
  QCOMPARE(v["SaveFile"], "no file opened");
  QCOMPARE(v["ViewHexData"], "2");
  QCOMPARE(v["ShowStatus"], "1");
  QCOMPARE(v["chkZoomPreview"], "0");
  QCOMPARE(v["chkFastPrint"], "1");
  QCOMPARE(v["AutoScan"], "0");
  QVERIFY(!w.form->isVisible());
}

void MainFormTest::openFullflashSizeQuestion_data() {
  QTest::addColumn<qint64>("size");
  QTest::addColumn<int>("answer");  // -1: no question expected
  QTest::addColumn<bool>("accepted");
  QTest::newRow("4 MiB") << k4MiB << -1 << true;
  QTest::newRow("6 MiB") << qint64(6 * 1024 * 1024) << -1 << true;
  QTest::newRow("4 MiB + 1, Yes") << k4MiB + 1 << int(Answer::Yes) << true;
  QTest::newRow("4 MiB - 1, Yes") << k4MiB - 1 << int(Answer::Yes) << true;
  QTest::newRow("5 MiB, No") << qint64(5 * 1024 * 1024) << int(Answer::No) << false;
}

void MainFormTest::openFullflashSizeQuestion() {
  QFETCH(qint64, size);
  QFETCH(int, answer);
  QFETCH(bool, accepted);
  QTemporaryDir dir;
  const QString former = dir.path() + "/former.bin";
  const QString chosen = dir.path() + "/chosen.bin";
  writeFlash(former, k4MiB);
  writeFlash(chosen, size);
  Window w;
  w.settings.values = {{"Backupfile", former.toStdString()}};
  w.start();
  if (answer >= 0) w.prompter.pushAnswer(Answer(answer));
  w.prompter.pushFile(chosen);
  w.click("cmd_open");

  const auto& shown = w.prompter.shown();
  QCOMPARE(shown.front().kind, ui::ScriptedPrompter::Shown::File);
  QCOMPARE(shown.front().file.save, false);
  QCOMPARE(shown.front().file.filter, "Binary (*.bin)|*.bin|all (*.*)|*.*");
  const auto messages = w.prompter.messages();
  if (answer < 0) {
    QVERIFY(messages.empty());
  } else {
    QCOMPARE(messages[0].text, "unknown Fullflash File, open anyway?");
    QCOMPARE(messages[0].title, "Warning");
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QCOMPARE(messages[0].buttons, Buttons::YesNo);
  }
  if (accepted) {
    QCOMPARE(w.text("txtFullflashFile"), chosen);
    QCOMPARE(w.form->statusText(), chosen + " loaded");
    QCOMPARE(messages.size(), size_t(answer < 0 ? 0 : 1));
  } else {
    QCOMPARE(w.text("txtFullflashFile"), former);
    QCOMPARE(w.form->statusText(), QString::fromUtf8("ungültige Datei, nicht's geladen."));
    QCOMPARE(messages.size(), size_t(2));
    QCOMPARE(messages[1].text, "Ungültige Datei");
    QCOMPARE(messages[1].title, "Fehler");
    QCOMPARE(messages[1].icon, Icon::Critical);
    QCOMPARE(messages[1].buttons, Buttons::Ok);
  }
}

void MainFormTest::openFullflashCancelledOrMissing() {
  Window w;
  w.start();
  w.click("cmd_open");  // nothing queued: the user cancels
  QCOMPARE(w.prompter.unscripted(), 1);
  w.prompter.pushFile(QString("/no/such/flash.bin"));
  w.click("cmd_open");
  QCOMPARE(w.text("txtFullflashFile"), "no file opened");
  QCOMPARE(w.form->statusText(), QString());
  QVERIFY(w.prompter.messages().empty());
}

void MainFormTest::openFullflashRereadsDetectFileAndSearches() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QString odd = dir.path() + "/odd.bin";
  writeFlash(odd, 1000);
  Window w;
  w.settings.values = {{"ErkennFile", f.detect.toStdString()}, {"AutoScan", "1"}};
  w.start();
  QCOMPARE(w.picture(2), 4);  // no fullflash yet: nothing searched

  w.prompter.pushFile(f.flash);
  w.click("cmd_open");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  QCOMPARE(w.picture(2), 1);
  QCOMPARE(w.row(2).strGefunden, "0x1000");
  QCOMPARE(w.picture(5), 3);

  // No to the size question keeps the former fullflash, yet the detect file
  // is read again and the former fullflash searched again.
  w.prompter.pushFile(odd);
  w.prompter.pushAnswer(Answer::No);
  w.click("cmd_open");
  QCOMPARE(w.text("txtFullflashFile"), f.flash);
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  QCOMPARE(w.picture(3), 1);

  // Without a detect file only the path and the status line change.
  Window bare;
  bare.start();
  bare.prompter.pushFile(f.flash);
  bare.click("cmd_open");
  QCOMPARE(bare.text("txtFullflashFile"), f.flash);
  QCOMPARE(bare.text("txtErkennfile"), "no file opened");
  QCOMPARE(bare.form->nodeTree().count(), 0);
}

void MainFormTest::openDetectFileBuildsTheTree() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.settings.values = {{"Backupfile", f.flash.toStdString()}};
  w.start();
  w.prompter.pushFile(f.detect);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.prompter.shown().front().file.filter, "Text (*.txt)|*.txt|all (*.*)|*.*");
  QCOMPARE(w.text("txtErkennfile"), f.detect);

  // Node i is row i: groups are roots, elements their children.
  auto* tree = w.get<QTreeWidget>("TreeView1");
  QCOMPARE(tree->topLevelItemCount(), 2);
  const QStringList texts = {"Logos", "Alpha", "Beta", "More", "Gamma"};
  const QList<int> pictures = {2, 4, 4, 2, 4};
  for (int i = 1; i <= 5; ++i) {
    QTreeWidgetItem* item = w.form->nodeItem(i);
    QCOMPARE(item->text(0), texts[i - 1]);
    QCOMPARE(w.picture(i), pictures[i - 1]);
    QVERIFY(!item->icon(0).isNull());
  }
  QCOMPARE(w.form->nodeItem(2)->parent(), w.form->nodeItem(1));
  QCOMPARE(w.form->nodeItem(5)->parent(), w.form->nodeItem(4));
  // The four node pictures look different.
  const QImage found = w.form->nodeItem(2)->icon(0).pixmap(16, 16).toImage();
  QVERIFY(found != w.form->nodeItem(1)->icon(0).pixmap(16, 16).toImage());
  QVERIFY(w.form->statusText().isEmpty());  // autoscan is off

  w.setChecked("chkAutoScan", true);
  w.prompter.pushFile(f.detect);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  const QImage a = w.form->nodeItem(2)->icon(0).pixmap(16, 16).toImage();
  const QImage b = w.form->nodeItem(5)->icon(0).pixmap(16, 16).toImage();
  QVERIFY(a != found && b != found && a != b);
}

void MainFormTest::detectFileReadError() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/broken.txt";
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(
      "\"[Logos]\"\r\n\"{Alpha}\"\r\n\"F00F\"\r\n\"1\"\r\n\"{Beta}\"\r\n\"FF\"\r\n\"x\"\r\n");
  file.close();
  Window w;
  w.start();
  w.prompter.pushFile(path);
  w.click("cmd_openErkennfile");
  const auto messages = w.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QVERIFY2(messages[0].text.startsWith("Error in File (Erkenndatei): "),
           qPrintable(messages[0].text));
  QCOMPARE(messages[0].buttons, Buttons::Ok);
  QCOMPARE(messages[0].title, editor::programTitle());
  // The records read before the error stay.
  QCOMPARE(w.form->nodeTree().count(), 2);
  QCOMPARE(w.form->nodeItem(2)->text(0), "Alpha");

  // Labels in an 8-bit code page are shown as Latin-1, valid UTF-8 as such.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(
      "\"[Gr\xFC\xDF"
      "e]\"\r\n\"{\xC3\xA4rger}\"\r\n\"FF\"\r\n\"1\"\r\n");
  file.close();
  w.prompter.pushFile(path);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.form->nodeItem(1)->text(0), QString::fromUtf8("Grüße"));
  QCOMPARE(w.form->nodeItem(2)->text(0), QString::fromUtf8("ärger"));
}

// Detect files as text editors save them.
void MainFormTest::detectFilesFromTextEditors() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/detect.txt";
  Window w;
  w.start();
  auto open = [&](const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    w.prompter.pushFile(path);
    w.click("cmd_openErkennfile");
  };
  const QList<QByteArray> forms = testutil::detectFileAsTextEditorsSaveIt();
  for (const QByteArray& bytes : forms) {
    open(bytes);
    QVERIFY2(w.takeMessages().empty(), bytes.left(8).toHex().constData());
    QCOMPARE(w.form->nodeTree().count(), 2);
    QCOMPARE(w.form->nodeItem(1)->text(0), QString("Logos"));
    QCOMPARE(w.form->nodeItem(2)->text(0), QString::fromUtf8("Bär €"));
    QCOMPARE(w.row(2).strErkennung, std::string("F00F"));
  }

  // Text without a single record is an error, not an empty detect file.
  open("some notes\r\nabout the phone\r\n");
  const auto messages = w.takeMessages();
  QCOMPARE(messages.size(), size_t(1));
  QCOMPARE(messages[0].text, QString("Error in File (Erkenndatei): no group (\"[label]\") and no "
                                     "element (\"{label}\") in the file"));
  QCOMPARE(w.form->nodeTree().count(), 0);
  QCOMPARE(w.get<QTreeWidget>("TreeView1")->topLevelItemCount(), 0);
  // Blank lines alone still read as an empty one, without a message.
  open("  \r\n\t\r\n\r\n");
  QVERIFY(w.takeMessages().empty());
  QCOMPARE(w.form->nodeTree().count(), 0);
}

// Valid UTF-8 as UTF-8, other bytes as Windows-1252, in the tree and in the
// messages; a label of millions of characters is shown cut.
void MainFormTest::labelsFollowOneTextRule() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/labels.txt";
  const QByteArray longLabel(1500, 'x');
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(
      "\"[Gr\xC3\xBC\xC3\x9F"
      "e]\"\r\n\"{B\xE4r \x80\x99}\"\r\n\"FF\"\r\n\"1\"\r\n\"{" +
      longLabel + "}\"\r\n\"FF\"\r\n\"1\"\r\n\"{\x93q\x94}\"\r\n\"FF\"\r\n\"x\"\r\n");
  file.close();
  Window w;
  w.start();
  w.prompter.pushFile(path);
  w.click("cmd_openErkennfile");
  QCOMPARE(w.form->nodeItem(1)->text(0), QString::fromUtf8("Grüße"));
  QCOMPARE(w.form->nodeItem(2)->text(0), QString::fromUtf8("Bär €™"));
  QCOMPARE(w.form->nodeItem(3)->text(0), QString(1000, 'x') + QChar(0x2026));
  QCOMPARE(w.form->nodeTree().node(3).text, longLabel.toStdString());  // kept whole
  const auto messages = w.takeMessages();
  QCOMPARE(messages.size(), size_t(1));
  QVERIFY2(messages[0].text.endsWith(QString::fromUtf8("of element '“q”' is not a number")),
           qPrintable(messages[0].text));
}

// A detect file of 100 MiB, nearly all of it one label in Windows-1252, is
// read, put into the tree and drawn within 2.5 times its size: the file's
// bytes and the records read from them, never a decoded copy of the label.
void MainFormTest::largeDetectFileInASmallMultipleOfItsSize() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/huge.txt";
  constexpr qsizetype kLabel = 100 * 1024 * 1024;
  QVERIFY(testutil::writeHugeLabelDetectFile(path, kLabel));
  Window w;
  w.start();
  auto* tree = w.get<QTreeWidget>("TreeView1");
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        w.prompter.pushFile(path);
        w.click("cmd_openErkennfile");
        tree->viewport()->repaint();
        if (!w.prompter.messages().empty())
          return "message: " + w.prompter.messages().front().text.toStdString();
        if (w.form->nodeTree().count() != 2) return "not two records";
        if (w.form->nodeTree().node(1).text.size() != size_t(kLabel)) return "label not whole";
        if (w.form->nodeItem(1)->text(0) != QString(1000, QChar(0xE4)) + QChar(0x2026))
          return "label shown as " + w.form->nodeItem(1)->text(0).left(20).toStdString();
        if (w.form->nodeItem(2)->text(0) != "after") return "element after it wrong";
        return "";
      },
      hostile::Limit::Data, 250);
  hostile::printFigures("100 MiB detect file in the editor", report);
  QVERIFY2(report.passed(), report.describe().c_str());
}

void MainFormTest::statusLineRule() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.start();
  w.form->addStatus(QString("one"), true);
  w.form->addStatus(QString("two"), false);
  QCOMPARE(w.form->statusText(), "onetwo");
  QCOMPARE(w.get<QStatusBar>("StatusBar1")->findChild<QLabel*>()->text(), "onetwo");

  w.setChecked("chkShowStatus", false);
  w.form->addStatus(QString("three"), false);
  QCOMPARE(w.form->statusText(), QString());
  w.prompter.pushFile(f.flash);
  w.click("cmd_open");
  QCOMPARE(w.form->statusText(), QString());
  w.form->addStatus(QString("four"), true);
  QCOMPARE(w.form->statusText(), QString());
}

void MainFormTest::searchesMarkTheTree_data() {
  QTest::addColumn<bool>("multi");
  QTest::newRow("Search button (all at once)") << true;
  QTest::newRow("autoscan (one after the other)") << false;
}

void MainFormTest::searchesMarkTheTree() {
  QFETCH(bool, multi);
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.settings.values = {{"Backupfile", f.flash.toStdString()}};
  w.start();
  w.prompter.pushFile(f.detect);
  if (!multi) w.setChecked("chkAutoScan", true);
  w.click("cmd_openErkennfile");
  if (multi) w.click("cmdMultiSearch");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  QCOMPARE(w.row(2).strGefunden, "0x1000");
  QCOMPARE(w.row(3).strGefunden, "0x20000");
  QCOMPARE(w.row(5).strGefunden, "no");
  const QList<int> pictures = {2, 1, 1, 2, 3};
  for (int i = 1; i <= 5; ++i) {
    QCOMPARE(w.picture(i), pictures[i - 1]);
    QCOMPARE(w.form->nodeItem(i)->data(0, Qt::UserRole + 2).toInt(), pictures[i - 1]);
  }
  QVERIFY(w.get<QWidget>("ProgressBar1")->isHidden());
  // Every search searches every element row, the one not found too.
  w.click("cmdMultiSearch");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  QCOMPARE(w.picture(5), 3);
}

void MainFormTest::searchesWithoutFullflashOrElements() {
  Window empty;
  empty.start();
  empty.click("cmdMultiSearch");
  QCOMPARE(empty.form->statusText(), "no elements known");
  {
    const auto messages = empty.takeMessages();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, QString("No detect file is open: open one with \"open detect "
                                       "file\" before searching."));
  }
  QVERIFY(empty.enabled("cmdSavenow") && empty.enabled("SSTab1") && empty.enabled("cmd_open"));

  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.rememberFiles(f);
  w.start();
  QVERIFY(QFile::remove(f.flash));
  // "Search" says what is missing and searches nothing; the search itself
  // marks every element not found.
  w.prompter.clearShown();
  w.click("cmdMultiSearch");
  {
    const auto messages = w.takeMessages();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text,
             QString("No fullflash is open: open one with \"open fullflash\" before searching."));
  }
  QCOMPARE(w.picture(2), 4);
  w.form->MultiSearchElements(f.flash);
  QCOMPARE(w.form->statusText(), "searching elements...ok (0/3)");
  QCOMPARE(w.picture(2), 3);
  // The single search cannot read it either: picture 4, counted not found.
  w.prompter.pushFile(f.detect);
  w.click("cmd_openErkennfile");
  w.form->SearchElements(f.flash);
  QCOMPARE(w.form->statusText(), "searching elements...ok (0/3)");
  QCOMPARE(w.picture(2), 4);
  QCOMPARE(w.row(2).strGefunden, "not searched yet");
}

void MainFormTest::multiSearchRedrawsTheSelectedElement() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.rememberFiles(f);
  w.start();
  w.clickNode(2);
  QCOMPARE(w.text("lbl_temp"), QString("not searched yet; ") + kAlphaHex);
  QVERIFY(!w.enabled("cmd_invert"));
  w.click("cmdMultiSearch");
  QCOMPARE(w.text("lbl_temp"), QString("0x1000; ") + kAlphaHex);
  QVERIFY(w.enabled("cmd_invert") && w.enabled("cmdOpenPicture") && w.enabled("cmd_savebmp"));
  QCOMPARE(w.form->lastShownNode(), 2);
}

// A search looks for each element's current bytes, so an edited picture
// comes out "not found" and a save would skip it: with unsaved changes both
// search buttons ask first, as opening another file does.
void MainFormTest::searchAsksBeforeDroppingChanges_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("change");
  QTest::addColumn<bool>("saveFileExists");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("dialog");  // "" no dialog, "cancel", else the chosen name
  QTest::addColumn<bool>("searched");
  QTest::newRow("Search, no change") << "cmdMultiSearch" << false << true << -1 << "" << true;
  QTest::newRow("Search, No") << "cmdMultiSearch" << true << true << int(Answer::No) << "" << true;
  QTest::newRow("Search, Yes saves in place")
      << "cmdMultiSearch" << true << true << int(Answer::Yes) << "" << true;
  QTest::newRow("Search, Yes, save as... cancelled")
      << "cmdMultiSearch" << true << false << int(Answer::Yes) << "cancel" << false;
  QTest::newRow("Search, Yes, save as... fails")
      << "cmdMultiSearch" << true << false << int(Answer::Yes) << "/no/such/folder/x.bin" << false;
  QTest::newRow("Search, Yes, save as... saves")
      << "cmdMultiSearch" << true << false << int(Answer::Yes) << "chosen.bin" << true;
  // Cancel, Escape or the box's X: nothing is saved, nothing searched.
  QTest::newRow("Search, Cancel") << "cmdMultiSearch" << true << true << int(Answer::Cancel) << ""
                                  << false;
  QTest::newRow("Search, Escape") << "cmdMultiSearch" << true << false << -1 << "" << false;
  QTest::newRow("single Search, No")
      << "cmd_Search" << true << true << int(Answer::No) << "" << true;
  QTest::newRow("single Search, Yes, save as... cancelled")
      << "cmd_Search" << true << false << int(Answer::Yes) << "cancel" << false;
}

void MainFormTest::searchAsksBeforeDroppingChanges() {
  QFETCH(QString, button);
  QFETCH(bool, change);
  QFETCH(bool, saveFileExists);
  QFETCH(int, answer);
  QFETCH(QString, dialog);
  QFETCH(bool, searched);
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  const QByteArray flashBytes = readAll(f.flash);
  QByteArray inverted = flashBytes;
  inverted.replace(kAlphaOffset, 4, fromHex("0FF0F00F"));
  const QString save = dir.path() + "/save.bin";
  if (saveFileExists) writeFlash(save, flashBytes.size(), {{0, flashBytes}});
  const QString chosen =
      dialog.startsWith('/') || dialog.isEmpty() ? dialog : dir.path() + '/' + dialog;

  Window w;
  w.settings.values = {{"SaveFile", save.toStdString()}};
  w.start({f.flash, f.detect});
  w.clickNode(2);
  if (change) w.click("cmd_invert");
  QCOMPARE(w.form->changed(), change);
  w.prompter.clearShown();
  w.form->addStatus(QString("before"), true);
  if (answer >= 0) w.prompter.pushAnswer(Answer(answer));
  if (!chosen.isEmpty() && dialog != "cancel") w.prompter.pushFile(chosen);
  if (button == "cmd_Search")
    w.get<QPushButton>("cmd_Search")->click();  // hidden: clicked from code
  else
    w.click(qPrintable(button));

  const auto messages = w.prompter.messages();
  QVERIFY(w.prompter.allAnswersUsed());
  if (!change) {
    QVERIFY(messages.empty());
  } else {
    QVERIFY(!messages.empty());
    QCOMPARE(messages[0].title, QString::fromUtf8("Änderungen speichern?"));
    QCOMPARE(messages[0].icon, Icon::Question);
    QCOMPARE(messages[0].buttons, Buttons::YesNoCancel);
    if (saveFileExists)
      QCOMPARE(messages[0].text,
               QString::fromUtf8("Änderungen in ") + save + QString::fromUtf8(" speichen?"));
    else
      QVERIFY(messages[0].text.contains("save file as..."));
  }

  if (!searched) {
    // A cancelled or failed save stops the search: the edit and its offset stay.
    QVERIFY2(!w.form->statusText().contains("searching"), qPrintable(w.form->statusText()));
    QCOMPARE(w.row(2).strErkennung, "0FF0F00F");
    QCOMPARE(w.row(2).strGefunden, "0x1000");
    QCOMPARE(w.picture(2), 1);
    QVERIFY(w.form->changed());
  } else {
    QCOMPARE(w.form->statusText(),
             change ? "searching elements...ok (1/3)" : "searching elements...ok (2/3)");
    // The edit stays in the table; its bytes are not in the fullflash.
    QCOMPARE(w.row(2).strErkennung, change ? "0FF0F00F" : kAlphaHex);
    QCOMPARE(w.row(2).strGefunden, change ? "no" : "0x1000");
    QCOMPARE(w.picture(2), change ? 3 : 1);
    QVERIFY(!w.form->changed());  // saved, or let go after the question
  }
  if (saveFileExists) QCOMPARE(readAll(save), answer == int(Answer::Yes) ? inverted : flashBytes);
  if (dialog == "chosen.bin") QCOMPARE(readAll(chosen), inverted);
  QCOMPARE(readAll(f.flash), flashBytes);
}

void MainFormTest::controlsDisabledWhileSearching() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.rememberFiles(f);
  w.start();
  const char* guarded[] = {"SSTab1", "cmdSavenow", "cmd_saveFile", "cmd_open",
                           "cmd_openErkennfile"};
  QStringList enabledDuringSearch;
  bool sawProgress = false;
  bool ran = false;
  // Runs from the search's own event pump.
  QTimer::singleShot(0, w.form.get(), [&] {
    ran = true;
    QVERIFY(w.form->busy());
    for (const char* name : guarded)
      if (w.enabled(name)) enabledDuringSearch << name;
    sawProgress = !w.get<QWidget>("ProgressBar1")->isHidden();
  });
  w.click("cmdMultiSearch");
  QVERIFY(ran);
  QVERIFY2(enabledDuringSearch.isEmpty(), qPrintable(enabledDuringSearch.join(", ")));
  QVERIFY(sawProgress);
  for (const char* name : guarded) QVERIFY2(w.enabled(name), name);
  QVERIFY(w.get<QWidget>("ProgressBar1")->isHidden());
  QVERIFY(!w.form->busy());
}

void MainFormTest::searchOfAFullflashCutShortSaysSo() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.rememberFiles(f);
  w.start();
  // At the first pump after the first MiB was read (Alpha and Beta lie in it,
  // Gamma nowhere), another program cuts the fullflash short.
  bool cut = false;
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [&] {
    if (cut || w.get<QProgressBar>("ProgressBar1")->value() < (1 << 20)) return;
    cut = true;
    QVERIFY(QFile::resize(f.flash, 0x30000));
  });
  pump.start(0);
  w.click("cmdMultiSearch");
  pump.stop();
  QVERIFY(cut);
  QCOMPARE(w.form->statusText(),
           "Error: the file " + f.flash + " has changed (cut short) while it was read");
  for (int row : {2, 3, 5}) {
    QCOMPARE(w.row(row).strGefunden, std::string(core::kNotSearchedYet));
    QCOMPARE(w.picture(row), core::kPictureNotSearched);
  }
  QVERIFY(w.get<QWidget>("ProgressBar1")->isHidden());
  QVERIFY(w.enabled("cmdSavenow") && w.enabled("SSTab1"));

  // Searched again, the shorter file is searched as any other.
  w.click("cmdMultiSearch");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
}

void MainFormTest::closeDuringSearchIsHeldBack() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;
  w.rememberFiles(f);
  w.start();
  w.settings.values.clear();
  bool visibleAfterRequest = false;
  QTimer::singleShot(0, w.form.get(), [&] {
    closeByX(w.form.get());
    visibleAfterRequest = w.form->isVisible();
  });
  w.click("cmdMultiSearch");
  QVERIFY(visibleAfterRequest);
  QTRY_VERIFY(!w.form->isVisible());
  QVERIFY(w.settings.values.count("cright"));
  // The search stopped early and left no node claiming an offset it lacks.
  for (int i = 1; i <= w.form->nodeTree().count(); ++i)
    if (w.picture(i) == 1) QVERIFY(w.row(i).strGefunden.rfind("0x", 0) == 0);
}

void MainFormTest::commandLineFiles() {
  QTemporaryDir dir;
  const Fixture f = makeFixture(dir.path());
  Window w;  // autoscan is off: both files given still search at once
  w.start({f.flash, f.detect});
  QCOMPARE(w.text("txtFullflashFile"), f.flash);
  QCOMPARE(w.text("txtErkennfile"), f.detect);
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/3)");
  QCOMPARE(w.picture(3), 1);

  Window one;
  one.start({f.flash});
  QCOMPARE(one.text("txtFullflashFile"), f.flash);
  QCOMPARE(one.form->statusText(), f.flash + " loaded");
}

// A fullflash of 1 GiB (sparse) is not a phone's size: it opens after the
// question, and both searches find pictures near its end.
void MainFormTest::hugeSparseFullflashOpensAfterTheQuestion() {
  QTemporaryDir dir;
  const qint64 size = qint64(1) << 30;
  const QString flash = dir.path() + "/huge.bin";
  const QByteArray near = patternBytes(64, 7);
  writeFlash(flash, size, {{size - 4096, near}, {size - 2, fromHex("5AA5")}});
  const QString detect = dir.path() + "/detect.txt";
  writeDetectFile(
      detect, {{"Huge", {{"Near the end", near.toHex().toUpper(), 8}, {"Last bytes", "5AA5", 1}}}});
  Window w;
  w.settings.values = {{"ErkennFile", detect.toStdString()}, {"AutoScan", "1"}};
  w.start();
  w.prompter.pushAnswer(Answer::Yes);
  w.prompter.pushFile(flash);
  w.click("cmd_open");
  QCOMPARE(w.prompter.messages().at(0).text, "unknown Fullflash File, open anyway?");
  QCOMPARE(w.text("txtFullflashFile"), flash);
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/2)");
  QCOMPARE(QString::fromStdString(w.row(2).strGefunden), "0x3FFFF000");
  QCOMPARE(QString::fromStdString(w.row(3).strGefunden), "0x3FFFFFFE");

  w.click("cmdMultiSearch");
  QCOMPARE(w.form->statusText(), "searching elements...ok (2/2)");
  QCOMPARE(QString::fromStdString(w.row(2).strGefunden), "0x3FFFF000");
  QCOMPARE(QString::fromStdString(w.row(3).strGefunden), "0x3FFFFFFE");
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
