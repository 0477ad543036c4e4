// Quendal's window driven as a user drives it: clicks, keys and dialog
// answers from a ScriptedPrompter, settings in memory, fixtures written to a
// temporary folder by the tests themselves.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "detectfile.h"
#include "hostile_support.h"
#include "texteditorforms.h"
#include "elementtable.h"
#include "mainform.h"
#include "settingsstore.h"
#include "surface.h"
#include "ui/prompter.h"
#include "ui/scriptedprompter.h"
#include "ui/surfacewidget.h"
#include "windowtestsupport.h"

using quendal::MainForm;

namespace {

constexpr int kH = 572;  // visible rows of the strip

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::detectFile;
using quendal::testing::itemByText;

// Bytes whose value is their offset's low byte, so every row tells where it
// came from.
QByteArray countingBytes(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i & 0xFF);
  return bytes;
}

// The byte that pixels x = 8 * index .. +7 of a strip row show: black is a
// 1 bit, the pale yellow background a 0 bit; -1 for any other colour.
int stripByte(const core::Surface& surface, int y, int index,
              core::ColorRef background = core::kPaleYellow) {
  int value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int64_t colour = surface.pixel(8 * index + bit, y);
    if (colour == core::kBlack) {
      value |= 0x80 >> bit;
    } else if (colour != background) {
      return -1;
    }
  }
  return value;
}

bool rowIsWhite(const core::Surface& surface, int y) {
  for (int x = 0; x < surface.width(); ++x)
    if (surface.pixel(x, y) != core::kWhite) return false;
  return true;
}

// Runs a search with Start; `onRow` sees each drawn row (1-based count) and
// may click buttons. Returns the rows as (pixel row, offset).
using RowHook = std::function<void(int count, int y, qint64 offset)>;
std::vector<std::pair<int, qint64>> runSearch(Fixture& f, const RowHook& onRow = {}) {
  std::vector<std::pair<int, qint64>> rows;
  QObject context;
  QObject::connect(f.form.get(), &MainForm::rowDrawn, &context, [&](int y, qint64 offset) {
    rows.emplace_back(y, offset);
    if (onRow) onRow(static_cast<int>(rows.size()), y, offset);
  });
  f.button("cmdOpen")->click();
  return rows;
}

// Stops the search after `count` rows.
RowHook stopAfter(Fixture& f, int count) {
  return [&f, count](int n, int, qint64) {
    if (n == count) f.button("cmdStop")->click();
  };
}

// 3 groups and 10 elements: rows 1..13.
QByteArray threeGroupsTenElements() {
  QList<QByteArray> lines;
  int element = 0;
  const int perGroup[] = {4, 3, 3};
  for (int g = 0; g < 3; ++g) {
    lines << "\"[Group " + QByteArray::number(g + 1) + "]\"";
    for (int e = 0; e < perGroup[g]; ++e) {
      ++element;
      lines << "\"{Element " + QByteArray::number(element) + "}\"";
      lines << "\"" + QByteArray(2, static_cast<char>('0' + element % 10)) + "FF\"";
      lines << "\"" + QByteArray::number(element % 3 + 1) + "\"";
    }
  }
  return detectFile(lines);
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->expandAll();
  tree->scrollToItem(item);
  const QRect rect = tree->visualItemRect(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

struct ReadBack {
  core::ElementTable table;
  core::NodeTree tree;
  core::DetectReadResult result;
};
std::unique_ptr<ReadBack> readDetectFile(const QString& path, core::DetectVariant variant) {
  auto back = std::make_unique<ReadBack>();
  back->result =
      core::openErkennFile(QFile::encodeName(path).toStdString(), variant, back->table, back->tree);
  return back;
}

QImage pictureOf(int width, int height, const std::function<QRgb(int x, int y)>& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
  return image;
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // --- The window and start-up ---------------------------------------------

  void controlsHaveTheirCaptions_data();
  void controlsHaveTheirCaptions();
  void windowLayout();
  void startUpWithoutSettings();
  void startUpWithSettings_data();
  void startUpWithSettings();
  void closingStoresTheSettings();
  void openButtonsAndStartEnabling();
  void commandLineOpensBothFiles();

  // --- Visual search ---------------------------------------------------------

  void firstRowWithDefaultFields();
  void offsetIsReadAsHex_data();
  void offsetIsReadAsHex();
  void stopThenStartContinuesWithTheNextRow();
  void fillsThenMovesUpToTheEndOfFile();
  void pausesAfterEveryScreenful_data();
  void pausesAfterEveryScreenful();
  void reverseWhileFillingRunsBackToTheStart();
  void startDuringARunTogglesThePause();
  void startWithoutReadableFlashTogglesOnly();
  void scrollBarJump_data();
  void scrollBarJump();
  void offsetPastTheEndDrawsOneRow();
  void refusedInputs_data();
  void refusedInputs();
  void largeFileUsesItsOwnScrollScale();
  void closingStopsARunningSearch();
  void destroyingTheFormDuringASearchIsSafe();

  // --- Hex string search -------------------------------------------------------

  void candidatesOfAText();
  void searchReportsEachHit();
  void searchWithoutFlashOrDuringVisualSearch();
  void searchOfAFlashCutShortSaysSoOnce();

  // --- Bitmap to hex -------------------------------------------------------------

  void bitmapToHex_data();
  void bitmapToHex();
  void bitmapCancelledOnlyTrims();
  void lengthLabelCountsHalfBytes();

  // --- Manual input ------------------------------------------------------------------

  void manualVerifySplitViewClear();
  void manualSplitOfEmptyText();
  void manualRefusesABadRowWidth();

  // --- Detect file editor -----------------------------------------------------------

  void addGroupAndElementThenSave();
  void detectFilesFromTextEditors();
  void labelsFollowOneTextRule();
  void largeDetectFileInASmallMultipleOfItsSize();
  void deleteKeyRemovesAnElement();
  void previewOfAnElement();
  void newElementRefusals();
  void saveAsksBeforeOverwriting();
  void saveFailureIsReported();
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
  QCOMPARE(form.minimumSize(), form.maximumSize());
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
  f.button("cmdOpenAutoFile")->click();
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(f.form->nodeTree().count(), 13);
  // An unreadable fullflash is still what the next exit stores.
  f.openFlash(gone);
  f.get<QCheckBox>("chkPause")->click();
  f.line("txtPausetime")->setText("12");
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
  f.button("cmdOpenAutoFile")->click();
  QCOMPARE(f.prompter.shown().back().file.filter, QString("Text (*.txt)|*.txt|all (*.*)|*.*"));
  QCOMPARE(f.line("txtErkennFile")->text(), detect);
  QCOMPARE(form.nodeTree().count(), 13);
  QVERIFY(f.button("cmdOpen")->isEnabled());  // the fullflash is still open
  QCOMPARE(form.fullflashPath(), flash);

  // A cancelled fullflash dialog keeps the file and Start.
  f.openFlash(flash);
  QVERIFY(f.button("cmdOpen")->isEnabled());
  f.prompter.pushFile(std::nullopt);
  f.button("cmdOpenFuBu")->click();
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
  f.button("cmdOpenAutoFile")->click();
  QVERIFY(form.erkennFilePath().isEmpty());
  QCOMPARE(form.nodeTree().count(), 13);

  // A broken detect file is reported, with what was read before the error.
  const QString broken = f.write("broken.txt", detectFile({"[G]", "{E}", "FF", "abc"}));
  f.prompter.pushFile(broken);
  f.button("cmdOpenAutoFile")->click();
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

// ---------------------------------------------------------------------------
// Visual search

void MainFormTest::firstRowWithDefaultFields() {
  Fixture f;
  MainForm& form = f.make();
  QByteArray bytes = countingBytes(4096);
  bytes[0] = char(0x80);
  bytes[6] = char(0x01);
  f.openFlash(f.write("flash.bin", bytes));
  bool runningDuringRow = false;
  bool barShown = false;
  QString captionDuringRow;
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    runningDuringRow = form.flags().boolRunning && form.flags().boolForward;
    barShown = f.get<QProgressBar>("SearchBar")->isVisible();
    captionDuringRow = f.button("cmdOpen")->text();
    QVERIFY(!f.line("txtZeilenumbruch")->isEnabled());
    QVERIFY(!f.get<QLabel>("setupLBL_2")->isEnabled());
    QVERIFY(f.line("txtPausetime")->isEnabled() == false);  // unchecked pause
    QCOMPARE(f.line("txtPosOffset")->text(), QString("0x7"));
    QCOMPARE(f.line("txtkBytes")->text(), QString("0"));
    if (n == 1) f.button("cmdStop")->click();
  });
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0], (std::pair<int, qint64>(1, 0)));
  QVERIFY(runningDuringRow);
  QVERIFY(barShown);
  QCOMPARE(captionDuringRow, QString("Pause"));

  const core::Surface& strip = f.strip();
  QCOMPARE(stripByte(strip, 1, 0), 0x80);
  for (int i = 1; i < 6; ++i) QCOMPARE(stripByte(strip, 1, i), i);
  QCOMPARE(stripByte(strip, 1, 6), 0x01);
  QCOMPARE(strip.pixel(56, 1), int64_t{core::kWhite});  // 56 pixels wide
  QVERIFY(rowIsWhite(strip, 0));
  QVERIFY(rowIsWhite(strip, 2));
  QCOMPARE(form.rowOffsets()[1], int64_t{0});
  QCOMPARE(form.rowOffsets()[2], int64_t{-1});

  // After the stop: idle, and txtOffset continues with the next row.
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x7"));
  QVERIFY(f.line("txtZeilenumbruch")->isEnabled());
  QVERIFY(f.get<QLabel>("setupLBL_2")->isEnabled());
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(!form.visualSearchLoopActive());
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTest::offsetIsReadAsHex_data() {
  QTest::addColumn<QString>("offset");
  QTest::addColumn<qint64>("first");
  QTest::newRow("0x10") << "0x10" << qint64(16);
  QTest::newRow("10") << "10" << qint64(16);
  QTest::newRow("ff") << "ff" << qint64(255);
  QTest::newRow("non-hex digits count as 0") << "1G" << qint64(16);
}

void MainFormTest::offsetIsReadAsHex() {
  QFETCH(QString, offset);
  QFETCH(qint64, first);
  Fixture f;
  f.make();
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  f.line("txtOffset")->setText(offset);
  const auto rows = runSearch(f, stopAfter(f, 1));
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0].second, first);
  QCOMPARE(stripByte(f.strip(), 1, 0), int(first & 0xFF));
}

void MainFormTest::stopThenStartContinuesWithTheNextRow() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  runSearch(f, stopAfter(f, 5));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x23"));  // 5 rows of 7
  const auto rows = runSearch(f, stopAfter(f, 1));
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0], (std::pair<int, qint64>(1, 35)));
  QCOMPARE(stripByte(f.strip(), 1, 0), 35);
  QVERIFY(rowIsWhite(f.strip(), 2));  // the earlier rows were cleared
  QCOMPARE(form.rowOffsets()[2], int64_t{-1});
}

void MainFormTest::fillsThenMovesUpToTheEndOfFile() {
  // Rows of 2 bytes holding their own row number: 575 rows, 3 more than fit.
  Fixture f;
  MainForm& form = f.make();
  const int rowCount = kH + 3;
  QByteArray bytes;
  for (int r = 0; r < rowCount; ++r) {
    bytes += char(r >> 8);
    bytes += char(r & 0xFF);
  }
  f.openFlash(f.write("flash.bin", bytes));
  f.line("txtZeilenumbruch")->setText("2");
  QSignalSpy pauses(&form, &MainForm::pauseBegan);
  const auto rows = runSearch(f);

  QCOMPARE(rows.size(), size_t(rowCount));
  for (int r = 0; r < kH; ++r) QCOMPARE(rows[r].first, r + 1);
  for (int r = kH; r < rowCount; ++r) QCOMPARE(rows[r].first, kH);
  QCOMPARE(pauses.count(), 1);  // when the 573rd row moves the picture
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
  QCOMPARE(f.prompter.messages()[0].title, QString::fromUtf8(quendal::kProgramTitle));
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x47D"));  // 1149, the last byte

  // After three moves up, pixel row y shows row y + 2.
  const core::Surface& strip = f.strip();
  for (int y : {0, 1, 300, kH - 1, kH}) {
    const int r = y + 2;
    QCOMPARE(stripByte(strip, y, 0), r >> 8);
    QCOMPARE(stripByte(strip, y, 1), r & 0xFF);
    QCOMPARE(form.rowOffsets()[y], int64_t{2 * r});
  }
  QVERIFY(rowIsWhite(strip, kH + 1));
  QCOMPARE(form.rowOffsets()[kH + 1], int64_t{-1});
}

void MainFormTest::pausesAfterEveryScreenful_data() {
  QTest::addColumn<bool>("checked");
  QTest::newRow("chkPause checked") << true;
  QTest::newRow("chkPause unchecked") << false;
}

void MainFormTest::pausesAfterEveryScreenful() {
  QFETCH(bool, checked);
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(2 * kH + 2)));
  f.line("txtZeilenumbruch")->setText("1");
  if (checked) {
    f.get<QCheckBox>("chkPause")->click();
    QVERIFY(f.line("txtPausetime")->isEnabled());
    f.line("txtPausetime")->setText("2");
  }
  // When each row arrived, and which row each pause came before.
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> times;
  std::vector<int> pauseRows;
  QObject context;
  connect(&form, &MainForm::pauseBegan, &context,
          [&] { pauseRows.push_back(static_cast<int>(times.size()) + 1); });
  runSearch(f, [&](int, int, qint64) { times.push_back(clock.elapsed()); });
  QCOMPARE(pauseRows, (std::vector<int>{kH + 1, 2 * kH + 1}));
  if (checked) {
    for (int r : pauseRows) {
      const qint64 gap = times[r - 1] - times[r - 2];
      QVERIFY2(gap >= 200, qPrintable(QString::number(gap)));
    }
  }
}

void MainFormTest::reverseWhileFillingRunsBackToTheStart() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  f.line("txtZeilenumbruch")->setText("1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 5) f.button("cmdReverse")->click();
  });
  const std::vector<std::pair<int, qint64>> expected = {
      {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {4, 5}, {3, 4}, {2, 3}, {1, 2}, {1, 1}, {1, 0}};
  QCOMPARE(rows, expected);
  QCOMPARE(f.button("cmdReverse")->text(), QString("forward"));
  QCOMPARE(f.messageTexts(), QStringList{"Dateianfang erreicht"});
  QCOMPARE(f.line("txtPosOffset")->text(), QString("0x0"));
  QCOMPARE(f.line("txtOffset")->text(), QString("0x0"));
  // Two moves down: the strip shows offsets 0 1 2 3 4 5 4 from pixel row 1.
  const std::vector<int64_t> shown = {-1, 0, 1, 2, 3, 4, 5, 4, -1};
  for (size_t y = 0; y < shown.size(); ++y) {
    QCOMPARE(form.rowOffsets()[y], shown[y]);
    if (shown[y] >= 0) QCOMPARE(stripByte(f.strip(), int(y), 0), int(shown[y]));
  }
  QVERIFY(rowIsWhite(f.strip(), 0));

  // The next Start runs forward although the caption still reads "forward".
  const auto again = runSearch(f, stopAfter(f, 2));
  QCOMPARE(again[1], (std::pair<int, qint64>(2, 1)));
  QCOMPARE(f.button("cmdReverse")->text(), QString("forward"));
}

void MainFormTest::startDuringARunTogglesThePause() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(4096)));
  QPushButton* start = f.button("cmdOpen");
  QPushButton* stop = f.button("cmdStop");
  bool resumed = false;
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 3) {
      start->click();
      QCOMPARE(start->text(), QString("Go on "));
      QVERIFY(!stop->isEnabled());
      QVERIFY(form.flags().boolPause);
      // No row may arrive before "Go on " is clicked.
      QTimer::singleShot(150, start, [&] {
        resumed = true;
        start->click();
        QCOMPARE(start->text(), QString("Pause"));
        QVERIFY(stop->isEnabled());
      });
    }
    if (n == 4) {
      QVERIFY(resumed);
      stop->click();
    }
  });
  QCOMPARE(rows.size(), size_t(4));
  QCOMPARE(rows[3].second, qint64(21));  // rows continue from the position
  QCOMPARE(start->text(), QString("Start"));
}

void MainFormTest::startWithoutReadableFlashTogglesOnly() {
  Fixture f;
  MainForm& form = f.make();
  const QString flash = f.write("flash.bin", countingBytes(64));
  f.openFlash(flash);
  QVERIFY(QFile::remove(flash));
  QPushButton* start = f.button("cmdOpen");
  start->click();
  QCOMPARE(start->text(), QString("Go on "));
  QVERIFY(!f.button("cmdStop")->isEnabled());
  QVERIFY(form.flags().boolPause);
  start->click();
  QCOMPARE(start->text(), QString("Pause"));
  QVERIFY(f.button("cmdStop")->isEnabled());
  QVERIFY(!form.flags().boolPause);
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(f.prompter.shown().size() == 1);  // the open dialog only
  QVERIFY(rowIsWhite(f.strip(), 1));
}

void MainFormTest::scrollBarJump_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<qint64>("offset");
  QTest::newRow("to 250") << 250 << qint64(249999);
  QTest::newRow("to 0") << 0 << qint64(0);
}

void MainFormTest::scrollBarJump() {
  QFETCH(int, value);
  QFETCH(qint64, offset);
  Fixture f;
  f.make();
  f.openFlash(f.write("flash.bin", countingBytes(300000)));
  f.line("txtOffset")->setText("1000");  // 4096, scroll value 4
  QScrollBar* bar = f.get<QScrollBar>("VScroll1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      QCOMPARE(bar->maximum(), 300);
      bar->setValue(value);
    }
    if (n == 2) f.button("cmdStop")->click();
  });
  QCOMPARE(rows[0].second, qint64(4096));
  QCOMPARE(rows[1].second, offset);
  QCOMPARE(stripByte(f.strip(), 2, 0), int(offset & 0xFF));
  QCOMPARE(f.line("txtOffset")->text(), "0x" + QString::number(offset + 7, 16).toUpper());

  // Moving it while idle changes nothing; the next Start takes txtOffset.
  bar->setValue(10);
  const auto next = runSearch(f, stopAfter(f, 1));
  QCOMPARE(next[0].second, offset + 7);
}

void MainFormTest::offsetPastTheEndDrawsOneRow() {
  Fixture f;
  f.make();
  f.openFlash(f.write("flash.bin", countingBytes(100)));
  f.line("txtOffset")->setText("1000");
  const auto rows = runSearch(f);
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
  QCOMPARE(stripByte(f.strip(), 1, 0), 0);  // bytes past the end show as 0 bits
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));

  // Ending exactly at the end: the last row holds the last byte.
  f.prompter.clearShown();
  f.line("txtOffset")->setText("0");
  f.line("txtZeilenumbruch")->setText("10");
  const auto whole = runSearch(f);
  QCOMPARE(whole.size(), size_t(10));
  QCOMPARE(whole.back().second, qint64(90));
  QCOMPARE(f.messageTexts(), QStringList{"Dateieinde erreicht"});
}

void MainFormTest::refusedInputs_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("offset");
  QTest::addColumn<QString>("pause");
  QTest::newRow("width 0") << "0"
                           << "0"
                           << "";
  QTest::newRow("width 7.5") << "7.5"
                             << "0"
                             << "";
  QTest::newRow("width 40000") << "40000"
                               << "0"
                               << "";
  QTest::newRow("width abc") << "abc"
                             << "0"
                             << "";
  QTest::newRow("offset 7FFFFFFF") << "7"
                                   << "7FFFFFFF"
                                   << "";
  QTest::newRow("offset 100000000") << "7"
                                    << "100000000"
                                    << "";
  QTest::newRow("pause 40000") << "7"
                               << "0"
                               << "40000";
  QTest::newRow("pause -1") << "7"
                            << "0"
                            << "-1";
}

void MainFormTest::refusedInputs() {
  QFETCH(QString, width);
  QFETCH(QString, offset);
  QFETCH(QString, pause);
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(64)));
  f.line("txtZeilenumbruch")->setText(width);
  f.line("txtOffset")->setText(offset);
  if (!pause.isEmpty()) {
    f.get<QCheckBox>("chkPause")->click();
    f.line("txtPausetime")->setText(pause);
  }
  const auto rows = runSearch(f);
  QVERIFY(rows.empty());
  QCOMPARE(f.prompter.messages().size(), size_t(1));
  QCOMPARE(f.button("cmdOpen")->text(), QString("Start"));
  QVERIFY(f.line("txtZeilenumbruch")->isEnabled());
  QVERIFY(!form.flags().boolRunning);
  QVERIFY(!form.flags().boolPause);
}

void MainFormTest::largeFileUsesItsOwnScrollScale() {
  Fixture f;
  f.make();
  const QString flash = f.write("big.bin", QByteArray());
  {
    QFile file(flash);
    QVERIFY(file.resize(40'000'000));  // sparse: no disk space needed
  }
  f.openFlash(flash);
  QScrollBar* bar = f.get<QScrollBar>("VScroll1");
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      QVERIFY(bar->maximum() <= 32767);
      QVERIFY(bar->maximum() > 16000);
      bar->setValue(bar->maximum());
    }
    if (n == 2) f.button("cmdStop")->click();
  });
  QCOMPARE(rows.size(), size_t(2));
  QVERIFY2(rows[1].second > 39'000'000, qPrintable(QString::number(rows[1].second)));
}

void MainFormTest::closingStopsARunningSearch() {
  Fixture f;
  MainForm& form = f.make();
  f.openFlash(f.write("flash.bin", countingBytes(1 << 20)));
  const auto rows = runSearch(f, [&](int n, int, qint64) {
    if (n == 3) QTimer::singleShot(0, &form, [&] { form.close(); });
  });
  QVERIFY(rows.size() >= 3 && rows.size() <= 5);
  QVERIFY(!form.visualSearchLoopActive());
  QVERIFY(form.flags().boolStopSearch);
  QVERIFY(!form.isVisible());
  QCOMPARE(QString::fromStdString(f.settings.values["Backupfile"]), form.fullflashPath());

  // Closing while paused ends the pause as well.
  Fixture g;
  MainForm& paused = g.make();
  g.openFlash(g.write("flash.bin", countingBytes(1 << 20)));
  const auto pausedRows = runSearch(g, [&](int n, int, qint64) {
    if (n == 2) {
      g.button("cmdOpen")->click();  // pause
      QTimer::singleShot(50, &paused, [&] { paused.close(); });
    }
  });
  QCOMPARE(pausedRows.size(), size_t(2));
  QVERIFY(!paused.visualSearchLoopActive());
}

void MainFormTest::destroyingTheFormDuringASearchIsSafe() {
  Fixture f;
  f.make();
  f.openFlash(f.write("flash.bin", countingBytes(1 << 20)));
  QPointer<MainForm> watch(f.form.get());
  QPointer<QPushButton> start(f.button("cmdOpen"));
  int rows = 0;
  connect(f.form.get(), &MainForm::rowDrawn, this, [&] {
    if (++rows == 2) QTimer::singleShot(0, this, [&] { f.form.reset(); });
  });
  start->click();
  QVERIFY(watch.isNull());
  QVERIFY(rows >= 2 && rows <= 4);
}

// ---------------------------------------------------------------------------
// Hex string search

void MainFormTest::candidatesOfAText() {
  Fixture f;
  f.make();
  auto* list = f.get<QListWidget>(QString::fromUtf8("ListMöglichkeiten"));
  f.line("txtSearchText")->setText("ab");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  QCOMPARE(list->count(), 231);
  QCOMPARE(list->item(0)->text(), QString("0001"));
  QCOMPARE(list->item(97)->text(), QString("6162"));
  QCOMPARE(list->item(230)->text(), QString("E6E7"));
  f.line("txtSearchText")->setText("A");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  QCOMPARE(list->count(), 231);  // cleared first
  QCOMPARE(list->item(0)->text(), QString("FFE0"));
}

void MainFormTest::searchReportsEachHit() {
  Fixture f;
  f.make();
  QByteArray bytes(100000, '\0');
  bytes.replace(0x1234, 2, "ab");
  bytes.replace(0x10, 2, "bc");        // shift +1
  bytes.replace(1998, 2, "\x02\x03");  // shift -95, across the first block end
  f.openFlash(f.write("flash.bin", bytes));
  f.line("txtSearchText")->setText("ab");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  f.button("cmdtxtSuchen")->click();
  QCOMPARE(f.messageTexts(),
           (QStringList{"ja, Offset 0x7CE", "ja, Offset 0x1234", "ja, Offset 0x10"}));
  QCOMPARE(f.prompter.messages()[0].title, QString::fromUtf8(quendal::kProgramTitle));
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());

  // An empty list searches nothing; an empty text finds nothing.
  f.prompter.clearShown();
  f.get<QListWidget>(QString::fromUtf8("ListMöglichkeiten"))->clear();
  f.form->findChild<QPushButton*>("cmdtxtSuchen")->click();
  f.line("txtSearchText")->setText("");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  f.button("cmdtxtSuchen")->click();
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTest::searchWithoutFlashOrDuringVisualSearch() {
  Fixture f;
  f.make();
  f.line("txtSearchText")->setText("ab");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  f.button("cmdtxtSuchen")->click();
  QStringList texts = f.messageTexts();
  QCOMPARE(texts.size(), 231);
  QCOMPARE(texts.count("noch nicht gesucht"), 231);

  f.prompter.clearShown();
  QByteArray bytes(4096, '\0');
  bytes.replace(100, 2, "ab");
  f.openFlash(f.write("flash.bin", bytes));
  bool barVisible = false;
  bool searchEnabled = true;
  runSearch(f, [&](int n, int, qint64) {
    if (n == 1) {
      searchEnabled = f.button("cmdtxtSuchen")->isEnabled();
      f.button("cmdtxtSuchen")->click();
      barVisible = f.get<QProgressBar>("SearchBar")->isVisible();
      f.button("cmdStop")->click();
    }
  });
  texts = f.messageTexts();
  // The visual search blocks the hex search's button.
  QVERIFY(!searchEnabled);
  QCOMPARE(texts.count("noch nicht gesucht"), 0);
  QVERIFY(barVisible);  // the visual search's bar stays up
}

void MainFormTest::searchOfAFlashCutShortSaysSoOnce() {
  Fixture f;
  f.make();
  // 4 MiB; the text lies past the cut.
  QByteArray bytes(4 << 20, '\x11');
  bytes.replace(3 << 20, 2, "ab");
  const QString path = f.write("flash.bin", bytes);
  f.openFlash(path);
  f.line("txtSearchText")->setText("ab");
  f.button(QString::fromUtf8("cmdMöglichkeiten"))->click();
  // Runs at the search's first pump of events, after its first MiB: another
  // program cuts the file meanwhile.
  QTimer::singleShot(0, [&] { QVERIFY(QFile::resize(path, 3 << 19)); });
  f.button("cmdtxtSuchen")->click();
  QCOMPARE(f.messageTexts(),
           QStringList{"the file " + path + " has changed (cut short) while it was read"});
  QVERIFY(f.get<QProgressBar>("SearchBar")->isHidden());

  // The window goes on: the shorter file is searched as any other.
  f.prompter.clearShown();
  f.button("cmdtxtSuchen")->click();
  QVERIFY(f.messageTexts().empty());
}

// ---------------------------------------------------------------------------
// Bitmap to hex

void MainFormTest::bitmapToHex_data() {
  QTest::addColumn<QImage>("picture");
  QTest::addColumn<QString>("hex");
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  QTest::newRow("8 wide: black row over white row")
      << pictureOf(8, 2, [&](int, int y) { return y == 0 ? black : white; }) << "FF00";
  // 12 wide: 24 bits FFF000 cut to whole rows of round(1.5) = 2 bytes.
  QTest::newRow("12 wide") << pictureOf(12, 2, [&](int, int y) { return y == 0 ? black : white; })
                           << "FFF0";
  QTest::newRow("16 wide, 3 rows")
      << pictureOf(16, 3, [&](int, int y) { return y == 1 ? white : black; }) << "FFFF0000FFFF";
  QTest::newRow("dark grey is not set")
      << pictureOf(8, 1, [&](int x, int) { return x < 4 ? qRgb(1, 1, 1) : black; }) << "0F";
  // Up to 4 pixels wide the text is not trimmed; left-over bits are dropped.
  QTest::newRow("1 wide") << pictureOf(1, 9, [&](int, int) { return black; }) << "FF";
  QTest::newRow("2 wide") << pictureOf(2, 8, [&](int, int y) { return y < 4 ? black : white; })
                          << "FF00";
  QTest::newRow("3 wide") << pictureOf(3, 6, [&](int, int) { return black; }) << "FFFF";
  QTest::newRow("4 wide") << pictureOf(4, 6, [&](int x, int) { return x == 0 ? black : white; })
                          << "888888";
}

void MainFormTest::bitmapToHex() {
  QFETCH(QImage, picture);
  QFETCH(QString, hex);
  Fixture f;
  f.make();
  const QString file = f.path("picture.bmp");
  QVERIFY(picture.save(file, "BMP"));
  f.prompter.pushFile(file);
  f.button("cmdOpenBmp")->click();
  QCOMPARE(f.prompter.shown()[0].file.filter,
           QString("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*"));
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), hex);
  auto* box = f.get<ui::SurfaceWidget>("bmptohexPicture");
  QCOMPARE(box->size(), picture.size());
  // Every pixel is repainted: yellow where it was black, blue elsewhere.
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const bool set = picture.pixel(x, y) == qRgb(0, 0, 0);
      QCOMPARE(box->surface().pixel(x, y),
               int64_t{set ? core::rgb(255, 255, 0) : core::rgb(0, 0, 255)});
    }
  }
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTest::bitmapCancelledOnlyTrims() {
  Fixture f;
  f.make();
  const QString file = f.path("wide.bmp");
  QVERIFY(pictureOf(16, 1, [](int, int) { return qRgb(0, 0, 0); }).save(file, "BMP"));
  f.prompter.pushFile(file);
  f.button("cmdOpenBmp")->click();
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  QCOMPARE(quendal::boxText(out), QString("FFFF"));
  out->setPlainText("AABBCCDDEEF");
  f.prompter.pushFile(std::nullopt);
  f.button("cmdOpenBmp")->click();
  QCOMPARE(quendal::boxText(out), QString("AABBCCDD"));
  // A file that is no picture: the conversion runs on the repainted one,
  // in which nothing is black any more.
  f.prompter.pushFile(f.write("junk.bmp", "not a picture"));
  f.button("cmdOpenBmp")->click();
  QCOMPARE(quendal::boxText(out), QString("0000"));
}

void MainFormTest::lengthLabelCountsHalfBytes() {
  Fixture f;
  f.make();
  auto* out = f.get<QPlainTextEdit>("TXToutHex");
  auto* label = f.get<QLabel>("lblLen");
  out->setPlainText("FF00");
  QCOMPARE(label->text(), QString("2 Bytes"));
  out->setPlainText("0123456789ABCDE");
  const QString half = QLocale::system().toString(7.5, 'f', 1);
  QCOMPARE(label->text(), half + " Bytes");
  out->setPlainText("AB\nCD");  // the line end is two characters
  QCOMPARE(label->text(), QString("3 Bytes"));
}

// ---------------------------------------------------------------------------
// Manual input

void MainFormTest::manualVerifySplitViewClear() {
  Fixture f;
  MainForm& form = f.make();
  auto* input = f.get<QPlainTextEdit>("txtInput");
  auto* length = f.get<QLabel>("lblLen2");
  const QString sample = quendal::boxText(input);
  QCOMPARE(sample.size(), 402);
  QVERIFY(sample.endsWith("\r\n"));

  // view with width 8: 25 rows at pixel rows 5 to 29.
  f.line("txtZeilenumbruchManuell")->setText("8");
  f.button("cmdView")->click();
  const core::Surface& strip = f.strip();
  QVERIFY(rowIsWhite(strip, 4));
  for (int i = 0; i < 8; ++i)
    QCOMPARE(stripByte(strip, 5, i), sample.mid(2 * i, 2).toInt(nullptr, 16));
  for (int i = 0; i < 8; ++i)
    QCOMPARE(stripByte(strip, 29, i), sample.mid(2 * (24 * 8 + i), 2).toInt(nullptr, 16));
  QVERIFY(rowIsWhite(strip, 30));
  QCOMPARE(form.rowOffsets()[5], int64_t{-1});

  // verify with width 7: 392 digits remain.
  f.line("txtZeilenumbruchManuell")->setText("7");
  f.button("cmdVerify")->click();
  QCOMPARE(quendal::boxText(input), sample.left(392));
  QCOMPARE(length->text(), QString("392"));

  // Split into 3: one row goes, three lines of 126 digits.
  f.line("txtSplitParts")->setText("3");
  f.button("cmdSplit")->click();
  QCOMPARE(f.messageTexts(), QStringList{QString::fromUtf8("zeile gelöscht")});
  const QString digits = sample.left(378);
  QCOMPARE(quendal::boxText(input), digits.left(126) + "\r\n" + digits.mid(126, 126) + "\r\n" +
                                        digits.mid(252, 126) + "\r\n");
  QCOMPARE(length->text(), QString("384"));

  f.button("cmdCleartxtInput")->click();
  QCOMPARE(quendal::boxText(input), QString());
  QCOMPARE(length->text(), QString("0"));
}

void MainFormTest::manualSplitOfEmptyText() {
  Fixture f;
  f.make();
  auto* input = f.get<QPlainTextEdit>("txtInput");
  f.button("cmdCleartxtInput")->click();
  f.line("txtSplitParts")->setText("3");
  f.button("cmdSplit")->click();
  QCOMPARE(quendal::boxText(input), QString("\r\n\r\n\r\n"));
  QVERIFY(f.prompter.messages().empty());
  // Parts that cut a line end in two read back exactly.
  quendal::setBoxText(input, "ABC\r\nDEF");
  f.line("txtZeilenumbruchManuell")->setText("1");
  f.button("cmdSplit")->click();
  QCOMPARE(f.messageTexts(), QStringList{QString::fromUtf8("zeile gelöscht")});
  QCOMPARE(quendal::boxText(input), QString("AB\r\nC\r\r\n\nD\r\n"));
  QCOMPARE(f.get<QLabel>("lblLen2")->text(), QString("12"));
}

void MainFormTest::manualRefusesABadRowWidth() {
  Fixture f;
  f.make();
  auto* input = f.get<QPlainTextEdit>("txtInput");
  const QString before = quendal::boxText(input);
  f.line("txtZeilenumbruchManuell")->setText("0");
  f.button("cmdVerify")->click();
  f.button("cmdSplit")->click();
  f.button("cmdView")->click();
  QCOMPARE(quendal::boxText(input), before);
  QCOMPARE(f.prompter.messages().size(), size_t(3));
  QVERIFY(rowIsWhite(f.strip(), 5));
}

// ---------------------------------------------------------------------------
// Detect file editor

void MainFormTest::addGroupAndElementThenSave() {
  Fixture f;
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  f.button("cmdOpenAutoFile")->click();
  QCOMPARE(form.nodeTree().count(), 13);
  auto* tree = f.get<QTreeWidget>("TreeView1");

  f.line("txtNewGroup")->setText("Logos");
  f.button("cmdNewMainGroup")->click();
  QCOMPARE(form.nodeTree().node(14).key, std::string("c 14"));
  QTreeWidgetItem* logos = itemByText(tree, "Logos");
  QVERIFY(logos);

  // After a deletion the node count points at a key in use: the next is taken.
  clickItem(tree, itemByText(tree, "Element 2"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QVERIFY(itemByText(tree, "Element 2") == nullptr);
  f.line("txtNewGroup")->setText("Icons");
  f.button("cmdNewMainGroup")->click();
  QCOMPARE(form.nodeTree().node(form.nodeTree().count()).key, std::string("c 15"));

  clickItem(tree, logos);
  quendal::setBoxText(f.get<QPlainTextEdit>("txtNewElement"), "FF00\r\n00FF");
  f.line("txtNewZeilenumbruch")->setText("5");
  f.line("txtNewBezeichnung")->setText("Antenna");
  f.button("cmdNewElement")->click();
  QCOMPARE(form.elementTable().intRowCount, int16_t(14));
  QCOMPARE(form.nodeTree().node(form.nodeTree().count()).key, std::string("CH 14"));
  QCOMPARE(form.elementTable().row(14).strErkennung, std::string("FF00\r\n00FF"));
  QCOMPARE(form.elementTable().row(14).intZeilenumbruch, int16_t(5));
  QCOMPARE(logos->childCount(), 1);
  QCOMPARE(logos->child(0)->text(0), QString("Antenna"));
  QVERIFY(!logos->child(0)->isSelected());
  QCOMPARE(f.line("txtNewBezeichnung")->text(), QString("Antenna"));  // not cleared

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  f.button("cmdSaveErkennfile")->click();
  QCOMPARE(f.prompter.shown().back().file.filter, QString("Binary (*.txt)|*.txt|all (*.*)|*.*"));
  QVERIFY(f.prompter.shown().back().file.save);
  QVERIFY(f.prompter.messages().empty());

  // Written in the tree's order: the element follows Logos, the group it
  // was added to, and Icons comes after it.
  const auto back = readDetectFile(saved, core::DetectVariant::Editor);
  QVERIFY2(back->result.ok, back->result.error.c_str());
  QCOMPARE(back->tree.count(), 15);
  QCOMPARE(back->tree.node(12).text, std::string("Element 10"));
  QCOMPARE(back->tree.node(13).text, std::string("Logos"));
  QCOMPARE(back->tree.node(14).text, std::string("Antenna"));
  QCOMPARE(back->tree.node(14).parent, 13);
  QCOMPARE(back->tree.node(15).text, std::string("Icons"));
  QCOMPARE(back->table.row(14).intZeilenumbruch, int16_t(5));
  QCOMPARE(back->table.row(14).strErkennung, std::string("FF00\r\n00FF"));
  QCOMPARE(back->table.row(3).strErkennung, std::string("33FF"));  // Element 3
}

// Detect files as text editors save them.
void MainFormTest::detectFilesFromTextEditors() {
  Fixture f;
  MainForm& form = f.make();
  auto* tree = f.get<QTreeWidget>("TreeView1");
  auto open = [&](const QByteArray& bytes) {
    f.prompter.pushFile(f.write("detect.txt", bytes));
    f.button("cmdOpenAutoFile")->click();
  };
  const QList<QByteArray> forms = testutil::detectFileAsTextEditorsSaveIt();
  for (const QByteArray& bytes : forms) {
    open(bytes);
    QVERIFY2(f.prompter.messages().empty(), bytes.left(8).toHex().constData());
    QCOMPARE(form.nodeTree().count(), 2);
    QVERIFY(itemByText(tree, "Logos"));
    QVERIFY(itemByText(tree, QString::fromUtf8("Bär €")));
    QCOMPARE(form.elementTable().row(2).strErkennung, std::string("F00F"));
  }

  // Text without a single record is an error, not an empty detect file.
  open("some notes\r\nabout the phone\r\n");
  QCOMPARE(f.messageTexts(),
           QStringList{"Error in File (Erkenndatei): no group (\"[label]\") and no element "
                       "(\"{label}\") in the file"});
  QCOMPARE(form.nodeTree().count(), 0);
  QCOMPARE(tree->topLevelItemCount(), 0);
  // Blank lines alone still read as an empty one, without a message.
  f.prompter.clearShown();
  open("  \r\n\t\r\n\r\n");
  QVERIFY(f.prompter.messages().empty());
  QCOMPARE(form.nodeTree().count(), 0);
}

// Valid UTF-8 as UTF-8, other bytes as Windows-1252; loaded labels are saved
// byte for byte, typed ones as UTF-8 so that they read back as typed.
void MainFormTest::labelsFollowOneTextRule() {
  Fixture f;
  const QByteArray loaded = "\"[Gr\xC3\xBC\xC3\x9F" "e]\"\r\n\"{B\xE4r \x80\x99}\"\r\n\"FF\"\r\n"
                            "\"1\"\r\n";
  const QString detect = f.write("labels.txt", loaded + "\"{\x93q\x94}\"\r\n\"FF\"\r\n\"x\"\r\n");
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  f.button("cmdOpenAutoFile")->click();
  QVERIFY2(f.messageTexts().size() == 1 &&
               f.messageTexts()[0].endsWith(QString::fromUtf8("of element '“q”' is not a number")),
           qPrintable(f.messageTexts().join('|')));
  auto* tree = f.get<QTreeWidget>("TreeView1");
  QTreeWidgetItem* group = itemByText(tree, QString::fromUtf8("Grüße"));
  QVERIFY(group);
  QVERIFY(itemByText(tree, QString::fromUtf8("Bär €™")));

  const QString typed = QString::fromUtf8("Öl € ✓");
  clickItem(tree, group);
  quendal::setBoxText(f.get<QPlainTextEdit>("txtNewElement"), "FF");
  f.line("txtNewZeilenumbruch")->setText("1");
  f.line("txtNewBezeichnung")->setText(typed);
  f.button("cmdNewElement")->click();
  QVERIFY(itemByText(tree, typed));
  f.line("txtNewGroup")->setText(QString::fromUtf8("Ränder"));
  f.button("cmdNewMainGroup")->click();

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  f.button("cmdSaveErkennfile")->click();
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  QVERIFY2(written.startsWith(loaded), written.constData());
  QVERIFY(written.contains("\"{" + typed.toUtf8() + "}\"\r\n"));
  QVERIFY(written.contains("\"[R\xC3\xA4nder]\"\r\n"));

  f.prompter.pushFile(saved);
  f.button("cmdOpenAutoFile")->click();
  QCOMPARE(form.nodeTree().count(), 4);
  QVERIFY(itemByText(tree, typed));
  QVERIFY(itemByText(tree, QString::fromUtf8("Ränder")));
  QVERIFY(itemByText(tree, QString::fromUtf8("Bär €™")));
}

// A detect file of 100 MiB, nearly all of it one label in Windows-1252, is
// read, put into the tree and drawn within 2.5 times its size.
void MainFormTest::largeDetectFileInASmallMultipleOfItsSize() {
  Fixture f;
  const QString path = f.path("huge.txt");
  constexpr qsizetype kLabel = 100 * 1024 * 1024;
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\"[");
    const QByteArray piece(1024 * 1024, '\xE4');
    for (qsizetype i = 0; i < kLabel / piece.size(); ++i) file.write(piece);
    file.write("]\"\r\n\"{after}\"\r\n\"F00F\"\r\n\"2\"\r\n");
  }
  MainForm& form = f.make();
  auto* tree = f.get<QTreeWidget>("TreeView1");
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        f.prompter.pushFile(path);
        f.button("cmdOpenAutoFile")->click();
        tree->viewport()->repaint();
        if (!f.prompter.messages().empty())
          return "message: " + f.prompter.messages().front().text.toStdString();
        if (form.nodeTree().count() != 2) return "not two records";
        if (form.nodeTree().node(1).text.size() != size_t(kLabel)) return "label not whole";
        if (tree->topLevelItemCount() != 1) return "no group item";
        QTreeWidgetItem* group = tree->topLevelItem(0);
        if (group->text(0) != QString(1000, QChar(0xE4)) + QChar(0x2026))
          return "label shown as " + group->text(0).left(20).toStdString();
        if (group->childCount() != 1 || group->child(0)->text(0) != "after")
          return "element after it wrong";
        return "";
      },
      hostile::Limit::Data, 250);
  hostile::printFigures("100 MiB detect file in the search program", report);
  QVERIFY2(report.passed(), report.describe().c_str());
}

void MainFormTest::deleteKeyRemovesAnElement() {
  Fixture f;
  const QString detect = f.write("three.txt", detectFile({"[G]", "{one}", "01", "1", "{two}",
                                                          "0202", "2", "{three}", "030303", "3"}));
  MainForm& form = f.make({f.path("none.bin"), detect});
  auto* tree = f.get<QTreeWidget>("TreeView1");
  clickItem(tree, itemByText(tree, "two"));
  QCOMPARE(quendal::boxText(f.get<QPlainTextEdit>("Text1")), QString("0202"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QCOMPARE(form.nodeTree().count(), 3);
  QCOMPARE(form.elementTable().intRowCount, int16_t(4));  // the row stays
  QVERIFY(itemByText(tree, "two") == nullptr);
  QVERIFY(tree->currentItem() && tree->currentItem()->isSelected());
  // Delete on a group does nothing.
  tree->setCurrentItem(itemByText(tree, "G"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QCOMPARE(form.nodeTree().count(), 3);

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  f.button("cmdSaveErkennfile")->click();
  const auto back = readDetectFile(saved, core::DetectVariant::Editor);
  QVERIFY(back->result.ok);
  QCOMPARE(back->tree.count(), 3);
  QCOMPARE(back->tree.node(2).text, std::string("one"));
  QCOMPARE(back->table.row(2).strErkennung, std::string("01"));
  QCOMPARE(back->tree.node(3).text, std::string("three"));
  QCOMPARE(back->table.row(3).strErkennung, std::string("030303"));
  QCOMPARE(back->table.row(3).intZeilenumbruch, int16_t(3));
}

void MainFormTest::previewOfAnElement() {
  Fixture f;
  const QString detect = f.write(
      "preview.txt", detectFile({"[G]", "{pic}", "FF0000FFFFFF", "3", "{zero}", "ABCD", "0"}));
  MainForm& form = f.make({f.path("none.bin"), detect});
  auto* tree = f.get<QTreeWidget>("TreeView1");
  auto* text1 = f.get<QPlainTextEdit>("Text1");
  clickItem(tree, itemByText(tree, "pic"));
  QCOMPARE(quendal::boxText(text1), QString("FF0000FFFFFF"));
  const core::Surface& strip = f.strip();
  QCOMPARE(stripByte(strip, 0, 0, core::kWhite), 0xFF);
  QCOMPARE(stripByte(strip, 0, 1, core::kWhite), 0x00);
  QCOMPARE(stripByte(strip, 1, 2, core::kWhite), 0xFF);
  QCOMPARE(strip.pixel(24, 0), int64_t{core::kPaleYellow});
  QCOMPARE(strip.pixel(0, 2), int64_t{core::kPaleYellow});
  QCOMPARE(form.rowOffsets()[0], int64_t{-1});

  // A group leaves both alone.
  clickItem(tree, itemByText(tree, "G"));
  QCOMPARE(quendal::boxText(text1), QString("FF0000FFFFFF"));
  QCOMPARE(stripByte(strip, 1, 2, core::kWhite), 0xFF);

  // Width 0: the hex string shows, the strip is only cleared.
  clickItem(tree, itemByText(tree, "zero"));
  QCOMPARE(quendal::boxText(text1), QString("ABCD"));
  QCOMPARE(strip.pixel(0, 0), int64_t{core::kPaleYellow});

  // The arrow keys move the preview along.
  QTest::keyClick(tree, Qt::Key_Up);
  QCOMPARE(quendal::boxText(text1), QString("FF0000FFFFFF"));
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTest::newElementRefusals() {
  Fixture f;
  QList<QByteArray> lines = {"[G]"};
  for (int i = 0; i < 4999; ++i)
    lines << "{e}"
          << "00"
          << "1";
  const QString full = f.write("full.txt", detectFile(lines));
  const QString small = f.write("small.txt", detectFile({"[G]", "{e}", "00", "1"}));
  MainForm& form = f.make({f.path("none.bin"), small});
  auto* tree = f.get<QTreeWidget>("TreeView1");

  // Nothing selected, or an element selected: nothing happens.
  tree->clearSelection();
  f.button("cmdNewElement")->click();
  clickItem(tree, itemByText(tree, "e"));
  f.button("cmdNewElement")->click();
  QCOMPARE(form.nodeTree().count(), 2);
  QVERIFY(f.prompter.messages().empty());

  // A width outside 16 bits: a message, nothing added.
  clickItem(tree, itemByText(tree, "G"));
  f.line("txtNewZeilenumbruch")->setText("40000");
  f.button("cmdNewElement")->click();
  QCOMPARE(form.nodeTree().count(), 2);
  QCOMPARE(form.elementTable().intRowCount, int16_t(2));
  QCOMPARE(f.prompter.messages().size(), size_t(1));

  // A full table: a message, nothing added.
  f.prompter.pushFile(full);
  f.button("cmdOpenAutoFile")->click();
  QCOMPARE(form.elementTable().intRowCount, int16_t(5000));
  f.line("txtNewZeilenumbruch")->setText("1");
  tree->setCurrentItem(tree->topLevelItem(0));
  f.button("cmdNewElement")->click();
  QCOMPARE(form.nodeTree().count(), 5000);
  QCOMPARE(f.prompter.messages().size(), size_t(2));
}

void MainFormTest::saveAsksBeforeOverwriting() {
  Fixture f;
  const QString detect = f.write("detect.txt", detectFile({"[G]", "{e}", "00", "1"}));
  f.make({f.path("none.bin"), detect});
  const QString target = f.write("target.txt", "old bytes");

  f.prompter.pushFile(target);
  f.prompter.pushAnswer(ui::Answer::No);
  f.button("cmdSaveErkennfile")->click();
  const auto question = f.prompter.messages().at(0);
  QCOMPARE(question.text,
           "Wollen Sie die Datei " + target + QString::fromUtf8(" wirklich überschreiben?"));
  QCOMPARE(question.title, QString("!!! ACHTUNG !!!"));
  QCOMPARE(question.icon, ui::Icon::Critical);
  QCOMPARE(question.buttons, ui::Buttons::YesNo);
  QFile file(target);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("old bytes"));
  file.close();

  f.prompter.pushFile(target);
  f.prompter.pushAnswer(ui::Answer::Yes);
  f.button("cmdSaveErkennfile")->click();
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("\"[G]\"\r\n\"{e}\"\r\n\"00\"\r\n\"1\"\r\n"));
  QCOMPARE(f.prompter.messages().size(), size_t(2));
  QVERIFY(f.prompter.allAnswersUsed());

  // A cancelled dialog does nothing.
  f.prompter.pushFile(std::nullopt);
  f.button("cmdSaveErkennfile")->click();
  QCOMPARE(f.prompter.messages().size(), size_t(2));
}

void MainFormTest::saveFailureIsReported() {
  Fixture f;
  const QString detect = f.write("detect.txt", detectFile({"[G]"}));
  f.make({f.path("none.bin"), detect});
  const QString target = f.path("no/such/folder/out.txt");
  f.prompter.pushFile(target);
  f.button("cmdSaveErkennfile")->click();
  const auto messages = f.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QVERIFY(messages[0].text.contains(target));
  QVERIFY2(messages[0].text.contains("No such file or directory"), qPrintable(messages[0].text));
  QVERIFY(!QFile::exists(target));

  // A folder in the way stays a folder.
  QVERIFY(QDir(f.dir.path()).mkdir("taken.txt"));
  f.prompter.pushFile(f.path("taken.txt"));
  f.button("cmdSaveErkennfile")->click();
  QCOMPARE(f.prompter.messages().size(), size_t(2));
  QVERIFY(QFileInfo(f.path("taken.txt")).isDir());
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
