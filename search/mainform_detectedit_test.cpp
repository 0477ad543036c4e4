// Quendal's detect file editor driven as a user drives it: detect files
// opened, groups and elements added and deleted in the tree, the preview of
// an element, and saving with its questions.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "imaging/surface.h"
#include "search/mainform.h"
#include "testing/hostile_support.h"
#include "testing/searchwindowtest.h"
#include "testing/texteditorforms.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::detectFile;
using quendal::testing::itemByText;
using quendal::testing::stripByte;
using quendal::testing::threeGroupsTenElements;

// Mouse events for a tree view arrive at its viewport, and visualItemRect answers in viewport
// coordinates, so the click goes there. Expanding and scrolling come first: an item inside a
// closed group or outside the visible area has no rectangle that can be hit.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->expandAll();
  tree->scrollToItem(item);
  const QRect rect = tree->visualItemRect(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// What a detect file holds when it is read again. The result has to be checked before table and
// tree are compared, otherwise a failed read shows up as a puzzling mismatch of rows.
struct ReadBack {
  core::ElementTable table;
  core::NodeTree tree;
  core::Status result;
};
// Reads with the core reader and not through a window, so a saved file is judged by its content
// alone. encodeName turns the QString path into the bytes the file system expects.
std::unique_ptr<ReadBack> readDetectFile(const QString& path, core::DetectVariant variant) {
  auto back = std::make_unique<ReadBack>();
  back->result =
      core::readDetectFile(QFile::encodeName(path).toStdString(), variant, back->table, back->tree);
  return back;
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase before the
// others. Each test builds its own Fixture, so none depends on the window, files or queued answers
// of an earlier one. Answers for dialogs are queued in the prompter before the click that needs
// them, and the messages shown are examined afterwards.
class MainFormDetectEditTest : public QObject {
  Q_OBJECT

 private slots:
  // Test mode points QStandardPaths at separate locations, which keeps the user's own settings and
  // data folders out of the run.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void addGroupAndElementThenSave();
  void detectFilesFromTextEditors();
  void labelsFollowOneTextRule();
  void largeDetectFileInASmallMultipleOfItsSize();
  void deleteKeyRemovesAnElement();
  void previewOfAnElement();
  void newElementRefusals();
  void saveAsksBeforeOverwriting();
  void saveFailureIsReported();
  void elementAddedToAGroupByLabel();
  void saveWithoutADialogWritesTheOpenDetectFile();
};

void MainFormDetectEditTest::addGroupAndElementThenSave() {
  Fixture f;
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  // Groups and elements are both nodes: 3 + 10 = 13.
  QCOMPARE(form.nodeTree().count(), 13);
  auto* tree = f.get<QTreeWidget>("TreeView1");

  f.line("txtNewGroup")->setText("Logos");
  QVERIFY(f.clickOn("cmdNewMainGroup"));
  QCOMPARE(form.nodeTree().node(14).key, std::string("c 14"));
  QTreeWidgetItem* logos = itemByText(tree, "Logos");
  QVERIFY(logos);

  // After a deletion the node count points at a key in use: the next is taken.
  clickItem(tree, itemByText(tree, "Element 2"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QVERIFY(itemByText(tree, "Element 2") == nullptr);
  f.line("txtNewGroup")->setText("Icons");
  QVERIFY(f.clickOn("cmdNewMainGroup"));
  // Logos made 14 nodes and the deletion brought the count back to 13. Count plus one would give
  // "c 14" again, which Logos still holds, so Icons gets "c 15". Two nodes with one key could not
  // be told apart.
  QCOMPARE(form.nodeTree().node(form.nodeTree().count()).key, std::string("c 15"));

  clickItem(tree, logos);
  quendal::setBoxText(f.get<QPlainTextEdit>("txtNewElement"), "FF00\r\n00FF");
  f.line("txtNewZeilenumbruch")->setText("5");
  f.line("txtNewBezeichnung")->setText("Antenna");
  QVERIFY(f.clickOn("cmdNewElement"));
  // Rows and nodes are counted separately. Loading filled 13 rows, one for each record; the
  // deleted element keeps its row and the two groups typed in take none, so Antenna gets row 14.
  QCOMPARE(form.elementTable().intRowCount, int16_t(14));
  // The number in an element's key is its row, 14 here, although the tree has 15 nodes by now.
  QCOMPARE(form.nodeTree().node(form.nodeTree().count()).key, std::string("CH 14"));
  QCOMPARE(form.elementTable().row(14).strErkennung, std::string("FF00\r\n00FF"));
  QCOMPARE(form.elementTable().row(14).intZeilenumbruch, int16_t(5));
  QCOMPARE(logos->childCount(), 1);
  QCOMPARE(logos->child(0)->text(0), QString("Antenna"));
  QVERIFY(!logos->child(0)->isSelected());
  QCOMPARE(f.line("txtNewBezeichnung")->text(), QString("Antenna"));  // not cleared

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.prompter.shown().back().file.filter, QString("Binary (*.txt)|*.txt|all (*.*)|*.*"));
  QVERIFY(f.prompter.shown().back().file.save);
  QVERIFY(f.prompter.messages().empty());

  // Written in the tree's order: the element follows Logos, the group it
  // was added to, and Icons comes after it.
  const auto back = readDetectFile(saved, core::DetectVariant::Editor);
  QVERIFY2(back->result.ok(), back->result.message().c_str());
  // Five groups and ten elements: Element 2 has gone and Antenna has come. Reading numbers the
  // records afresh in file order, so the gap is closed: Logos, added as node 14, is node 13 here.
  QCOMPARE(back->tree.count(), 15);
  QCOMPARE(back->tree.node(12).text, std::string("Element 10"));
  QCOMPARE(back->tree.node(13).text, std::string("Logos"));
  QCOMPARE(back->tree.node(14).text, std::string("Antenna"));
  QCOMPARE(back->tree.node(14).parent, 13);
  QCOMPARE(back->tree.node(15).text, std::string("Icons"));
  // After a fresh read the row and the node of a record have the same number again, so Antenna is
  // found at 14 in both.
  QCOMPARE(back->table.row(14).intZeilenumbruch, int16_t(5));
  QCOMPARE(back->table.row(14).strErkennung, std::string("FF00\r\n00FF"));
  QCOMPARE(back->table.row(3).strErkennung, std::string("33FF"));  // Element 3
}

// Detect files as text editors save them.
void MainFormDetectEditTest::detectFilesFromTextEditors() {
  Fixture f;
  MainForm& form = f.make();
  auto* tree = f.get<QTreeWidget>("TreeView1");
  // QVERIFY leaves only the function it stands in, here the lambda. After a failed click the test
  // goes on with the checks that follow the call.
  auto open = [&](const QByteArray& bytes) {
    f.prompter.pushFile(f.write("detect.txt", bytes));
    QVERIFY(f.clickOn("cmdOpenAutoFile"));
  };
  const QList<QByteArray> forms = testutil::detectFileAsTextEditorsSaveIt();
  for (const QByteArray& bytes : forms) {
    open(bytes);
    // On failure the first eight bytes are printed in hex, which shows which of the forms was
    // being read.
    QVERIFY2(f.prompter.messages().empty(), bytes.left(8).toHex().constData());
    QCOMPARE(form.nodeTree().count(), 2);
    QVERIFY(itemByText(tree, "Logos"));
    QVERIFY(itemByText(tree, QString::fromUtf8("Bär €")));
    // The group takes row 1, so the only element is in row 2.
    QCOMPARE(form.elementTable().row(2).strErkennung, std::string("F00F"));
  }

  // Text without a single record is an error, not an empty detect file.
  open("some notes\r\nabout the phone\r\n");
  QCOMPARE(f.messageTexts(),
           QStringList{"Error in File (Erkenndatei): no group (\"[label]\") and no element "
                       "(\"{label}\") in the file"});
  // The failed read also removes the two records of the file opened before; the window does not go
  // on showing old content beside the error.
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
void MainFormDetectEditTest::labelsFollowOneTextRule() {
  Fixture f;
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows: \x9Fe would be read as one number. The group label is valid UTF-8. In the element
  // label E4 is followed by "r", which UTF-8 does not allow, so the whole label counts as
  // Windows-1252, where 80 is € and 99 is ™.
  const QByteArray loaded =
      "\"[Gr\xC3\xBC\xC3\x9F"
      "e]\"\r\n\"{B\xE4r \x80\x99}\"\r\n\"FF\"\r\n"
      "\"1\"\r\n";
  // The third record has "x" as its width, so opening gives a message. Its label has the
  // Windows-1252 quotation marks 93 and 94, which shows that labels quoted in messages are decoded
  // by the same rule.
  const QString detect = f.write("labels.txt", loaded + "\"{\x93q\x94}\"\r\n\"FF\"\r\n\"x\"\r\n");
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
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
  QVERIFY(f.clickOn("cmdNewElement"));
  QVERIFY(itemByText(tree, typed));
  f.line("txtNewGroup")->setText(QString::fromUtf8("Ränder"));
  QVERIFY(f.clickOn("cmdNewMainGroup"));

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // The two good records come back with their original bytes, the Windows-1252 label included.
  // Decoding a label for display and encoding it again on saving would turn E4 into C3 A4 and fail
  // here.
  QVERIFY2(written.startsWith(loaded), written.constData());
  QVERIFY(written.contains("\"{" + typed.toUtf8() + "}\"\r\n"));
  QVERIFY(written.contains("\"[R\xC3\xA4nder]\"\r\n"));

  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  // Two loaded records and two typed ones. The record with the bad width was not kept and so was
  // not saved.
  QCOMPARE(form.nodeTree().count(), 4);
  QVERIFY(itemByText(tree, typed));
  QVERIFY(itemByText(tree, QString::fromUtf8("Ränder")));
  QVERIFY(itemByText(tree, QString::fromUtf8("Bär €™")));
}

// A detect file of 100 MiB, nearly all of it one label in Windows-1252, is
// read, put into the tree and drawn within 2.5 times its size.
void MainFormDetectEditTest::largeDetectFileInASmallMultipleOfItsSize() {
  Fixture f;
  const QString path = f.path("huge.txt");
  constexpr qsizetype kLabel = 100 * 1024 * 1024;
  QVERIFY(testutil::writeHugeLabelDetectFile(path, kLabel));
  MainForm& form = f.make();
  auto* tree = f.get<QTreeWidget>("TreeView1");
  // The lambda reports by its return value, empty for success. QVERIFY cannot be used inside it,
  // since it returns without a value and the lambda has to return a string.
  const hostile::ChildReport report = hostile::runInChild(
      [&]() -> std::string {
        f.prompter.pushFile(path);
        if (!f.clickOn("cmdOpenAutoFile")) return "the open button cannot be clicked";
        // repaint draws at once, while update would only queue the drawing, and the memory needed
        // for it would not be part of the measurement.
        tree->viewport()->repaint();
        if (!f.prompter.messages().empty())
          return "message: " + f.prompter.messages().front().text.toStdString();
        if (form.nodeTree().count() != 2) return "not two records";
        // The node keeps the label in full; only the text of the tree item is shortened, to 1000
        // characters and an ellipsis. Saving needs the whole label.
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
  // Printed before the verdict, so the figures appear for a failed run as well.
  hostile::printFigures("100 MiB detect file in the search program", report);
  QVERIFY2(report.passed(), report.describe().c_str());
}

void MainFormDetectEditTest::deleteKeyRemovesAnElement() {
  Fixture f;
  const QString detect = f.write("three.txt", detectFile({"[G]", "{one}", "01", "1", "{two}",
                                                          "0202", "2", "{three}", "030303", "3"}));
  // The detect file is given to the window as its second argument and is loaded without the open
  // button.
  MainForm& form = f.make({f.path("none.bin"), detect});
  auto* tree = f.get<QTreeWidget>("TreeView1");
  clickItem(tree, itemByText(tree, "two"));
  QCOMPARE(quendal::boxText(f.get<QPlainTextEdit>("Text1")), QString("0202"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QCOMPARE(form.nodeTree().count(), 3);
  // One group and three elements filled four rows. Deleting takes the node out of the tree only,
  // so the rows of later elements do not move and their keys stay right.
  QCOMPARE(form.elementTable().intRowCount, int16_t(4));  // the row stays
  QVERIFY(itemByText(tree, "two") == nullptr);
  // Another item becomes current and selected after the deletion, so the keyboard still has a
  // place in the tree.
  QVERIFY(tree->currentItem() && tree->currentItem()->isSelected());
  // Delete on a group does nothing.
  tree->setCurrentItem(itemByText(tree, "G"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QCOMPARE(form.nodeTree().count(), 3);

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  const auto back = readDetectFile(saved, core::DetectVariant::Editor);
  QVERIFY(back->result.ok());
  // In memory "three" is now node 3 but its data is still in row 4. Saving has to go by the
  // element's row: going by position would pair "three" with "0202".
  QCOMPARE(back->tree.count(), 3);
  QCOMPARE(back->tree.node(2).text, std::string("one"));
  QCOMPARE(back->table.row(2).strErkennung, std::string("01"));
  QCOMPARE(back->tree.node(3).text, std::string("three"));
  QCOMPARE(back->table.row(3).strErkennung, std::string("030303"));
  QCOMPARE(back->table.row(3).intZeilenumbruch, int16_t(3));
}

// With a width of 3 bytes, FF0000FFFFFF makes two rows: FF 00 00 and FF FF FF.
void MainFormDetectEditTest::previewOfAnElement() {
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
  // Three bytes fill pixels 0 to 23 of a row, so pixel 24 is the first one outside the pattern.
  // Likewise row 2 is the first below the two rows drawn. Both must show the background.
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
  // With a width of 0 the bytes cannot be divided into rows. The pixel that belonged to "pic" is
  // background again, so no part of the earlier preview remains.
  QCOMPARE(strip.pixel(0, 0), int64_t{core::kPaleYellow});

  // The arrow keys move the preview along.
  QTest::keyClick(tree, Qt::Key_Up);
  // Up goes from "zero" to "pic", so the preview follows the current item and does not depend on a
  // mouse click.
  QCOMPARE(quendal::boxText(text1), QString("FF0000FFFFFF"));
  QVERIFY(f.prompter.messages().empty());
}

void MainFormDetectEditTest::newElementRefusals() {
  Fixture f;
  QList<QByteArray> lines = {"[G]"};
  // The group and 4999 elements make 5000 records, which fills the table to its last row.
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
  QVERIFY(f.clickOn("cmdNewElement"));
  clickItem(tree, itemByText(tree, "e"));
  QVERIFY(f.clickOn("cmdNewElement"));
  QCOMPARE(form.nodeTree().count(), 2);
  QVERIFY(f.prompter.messages().empty());

  // A width outside 16 bits: a message, nothing added.
  clickItem(tree, itemByText(tree, "G"));
  // The width is stored as int16_t, which ends at 32767. Cutting 40000 down to 16 bits would store
  // -25536.
  f.line("txtNewZeilenumbruch")->setText("40000");
  QVERIFY(f.clickOn("cmdNewElement"));
  QCOMPARE(form.nodeTree().count(), 2);
  // The row count is checked too: a refusal after a row had been taken would leave a row without a
  // node.
  QCOMPARE(form.elementTable().intRowCount, int16_t(2));
  QCOMPARE(f.prompter.messages().size(), size_t(1));

  // A full table: a message, nothing added.
  f.prompter.pushFile(full);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(form.elementTable().intRowCount, int16_t(5000));
  // A valid width again, so that the full table is the only reason left to refuse.
  f.line("txtNewZeilenumbruch")->setText("1");
  tree->setCurrentItem(tree->topLevelItem(0));
  QVERIFY(f.clickOn("cmdNewElement"));
  QCOMPARE(form.nodeTree().count(), 5000);
  // One message for the width and one for the full table; opening the full file added none.
  QCOMPARE(f.prompter.messages().size(), size_t(2));
}

void MainFormDetectEditTest::saveAsksBeforeOverwriting() {
  Fixture f;
  const QString detect = f.write("detect.txt", detectFile({"[G]", "{e}", "00", "1"}));
  f.make({f.path("none.bin"), detect});
  const QString target = f.write("target.txt", "old bytes");

  // The file name and the answer are both queued before the click, because the click runs through
  // the dialog and the question before it returns.
  f.prompter.pushFile(target);
  f.prompter.pushAnswer(ui::Answer::No);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  const auto question = f.prompter.messages().at(0);
  QCOMPARE(question.text,
           "Wollen Sie die Datei " + target + QString::fromUtf8(" wirklich überschreiben?"));
  QCOMPARE(question.title, QString("!!! ACHTUNG !!!"));
  QCOMPARE(question.icon, ui::Icon::Critical);
  QCOMPARE(question.buttons, ui::Buttons::YesNo);
  QFile file(target);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // After No, the target must be untouched: opening it for writing before asking would already
  // have emptied it.
  QCOMPARE(file.readAll(), QByteArray("old bytes"));
  file.close();

  f.prompter.pushFile(target);
  f.prompter.pushAnswer(ui::Answer::Yes);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("\"[G]\"\r\n\"{e}\"\r\n\"00\"\r\n\"1\"\r\n"));
  // One question for each of the two saves and nothing else; a successful save gives no message of
  // its own.
  QCOMPARE(f.prompter.messages().size(), size_t(2));
  QVERIFY(f.prompter.allAnswersUsed());

  // A cancelled dialog does nothing.
  f.prompter.pushFile(std::nullopt);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.prompter.messages().size(), size_t(2));
}

void MainFormDetectEditTest::saveFailureIsReported() {
  Fixture f;
  const QString detect = f.write("detect.txt", detectFile({"[G]"}));
  f.make({f.path("none.bin"), detect});
  // The folders in this path do not exist. Saving does not create them but reports the path and
  // the system's reason.
  const QString target = f.path("no/such/folder/out.txt");
  f.prompter.pushFile(target);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  const auto messages = f.prompter.messages();
  QCOMPARE(messages.size(), size_t(1));
  QVERIFY(messages[0].text.contains(target));
  QVERIFY2(messages[0].text.contains("No such file or directory"), qPrintable(messages[0].text));
  QVERIFY(!QFile::exists(target));

  // A folder in the way stays a folder.
  QVERIFY(QDir(f.dir.path()).mkdir("taken.txt"));
  f.prompter.pushFile(f.path("taken.txt"));
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  // The second attempt adds exactly one message to the one from the missing folder.
  QCOMPARE(f.prompter.messages().size(), size_t(2));
  QVERIFY(QFileInfo(f.path("taken.txt")).isDir());
}

// Another window of the program adds elements by the group's label: into
// the group that shows it, or into a group made for it.
void MainFormDetectEditTest::elementAddedToAGroupByLabel() {
  Fixture f;
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  QCOMPARE(form.detectGroupLabels(), QStringList({"Group 1", "Group 2", "Group 3"}));
  QVERIFY(!form.detectChangesUnsaved());

  const core::Result<int> into = form.addElementToGroup("Group 2", "Clock", "00FF00", 3);
  QVERIFY(into.ok());
  // The result of addElementToGroup is the index of the new node, so its parent can be compared
  // with the group's node directly.
  QCOMPARE(form.nodeTree().node(*into).parent, form.nodeTree().findKey("c 2"));
  // A node index is not a row number, so rowOfNode has to translate before the table is read.
  const int row = core::rowOfNode(form.nodeTree(), *into, core::DetectVariant::SearchProgram);
  QCOMPARE(form.elementTable().row(row).strErkennung, std::string("00FF00"));
  QCOMPARE(form.elementTable().row(row).intZeilenumbruch, int16_t(3));
  QVERIFY(form.detectChangesUnsaved());

  const core::Result<int> fresh = form.addElementToGroup("Found", "Lock", "AA55", 1);
  QVERIFY(fresh.ok());
  // A label that no group shows makes a new group, placed after the existing ones.
  QCOMPARE(form.detectGroupLabels(), QStringList({"Group 1", "Group 2", "Group 3", "Found"}));
  auto* tree = f.get<QTreeWidget>("TreeView1");
  QTreeWidgetItem* found = itemByText(tree, "Found");
  QVERIFY(found && found->childCount() == 1);
  QCOMPARE(found->child(0)->text(0), QString("Lock"));

  // 40000 does not fit into 16 bits. The call fails through its result, and the group keeps its
  // single element.
  const core::Result<int> refused = form.addElementToGroup("Found", "Wide", "AA", 40000);
  QVERIFY(!refused.ok());
  QCOMPARE(found->childCount(), 1);
}

// The save without a dialog writes onto the open detect file and asks
// nothing; with no detect file open it is the page's save with its dialog.
void MainFormDetectEditTest::saveWithoutADialogWritesTheOpenDetectFile() {
  Fixture f;
  const QString detect = f.write("detect.txt", threeGroupsTenElements());
  MainForm& form = f.make();
  f.prompter.pushFile(detect);
  QVERIFY(f.clickOn("cmdOpenAutoFile"));
  // Taken after opening, because the open dialog is itself in the list. The same size after saving
  // proves that neither a dialog nor a message appeared.
  const size_t shown = f.prompter.shown().size();
  QVERIFY(form.addElementToGroup("Group 3", "Clock", "0102", 2).ok());
  QVERIFY(form.saveDetectFile());
  QCOMPARE(f.prompter.shown().size(), shown);
  QVERIFY(!form.detectChangesUnsaved());
  const auto back = readDetectFile(detect, core::DetectVariant::Editor);
  QVERIFY2(back->result.ok(), back->result.message().c_str());
  // Group 3 is the last group, so an element added to it becomes the last node of the file, and
  // after the fresh read its row has the same number.
  QCOMPARE(back->tree.node(back->tree.count()).text, std::string("Clock"));
  QCOMPARE(back->table.row(back->tree.count()).strErkennung, std::string("0102"));

  // A second window that has opened no detect file; the element added next gives it something to
  // save.
  Fixture g;
  MainForm& fresh = g.make();
  QVERIFY(fresh.addElementToGroup("Found", "Lock", "AA55", 1).ok());
  const QString saved = g.path("new.txt");
  g.prompter.pushFile(saved);
  QVERIFY(fresh.saveDetectFile());
  QVERIFY(g.prompter.shown().back().file.save);
  // The file chosen in the dialog becomes the open detect file of the window.
  QCOMPARE(fresh.erkennFilePath(), saved);
  QVERIFY(QFileInfo::exists(saved));
}

// Supplies main. The Q_OBJECT class is declared in a source file and not in a header, so its
// generated moc code has to be included below.
QTEST_MAIN(MainFormDetectEditTest)
#include "mainform_detectedit_test.moc"
