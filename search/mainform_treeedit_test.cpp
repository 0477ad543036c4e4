// Quendal's detect file editor as a tree editor, driven by keys and the
// mouse: rename in place, "edit...", dragging elements between groups, the
// context menu with "delete group...", and undo and redo of every change of
// the tree, down to the exact table, tree and view.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "search/mainform.h"
#include "testing/searchwindowtest.h"
#include "ui/prompter.h"

using quendal::MainForm;

namespace {

using Fixture = quendal::testing::WindowFixture;
using quendal::testing::detectFile;
using quendal::testing::itemByText;
using quendal::testing::threeGroupsTenElements;

// Table, tree and view as they are, rows above intRowCount included.
struct State {
  std::vector<core::TreeNode> nodes;
  std::vector<core::DetectEntry> rows;
  int16_t rowCount = 0;
  QStringList view;  // depth, text and key of each item, top to bottom
  bool operator==(const State&) const = default;
};

void viewOf(QTreeWidgetItem* item, int depth, QStringList& out) {
  out << QString(depth, '-') + item->text(0) + " #" + item->data(0, Qt::UserRole).toString();
  for (int i = 0; i < item->childCount(); ++i) viewOf(item->child(i), depth + 1, out);
}

State stateOf(const MainForm& form, QTreeWidget* tree) {
  State s;
  for (int i = 1; i <= form.nodeTree().count(); ++i) s.nodes.push_back(form.nodeTree().node(i));
  for (int r = 1; r <= core::kMaxRows; ++r) s.rows.push_back(form.elementTable().row(r));
  s.rowCount = form.elementTable().intRowCount;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) viewOf(tree->topLevelItem(i), 0, s.view);
  return s;
}

QPoint centreOf(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  return tree->visualItemRect(item).center();
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, item));
}

// The in-place editor that is open (closed ones linger until deleted).
QLineEdit* openEditor(QTreeWidget* tree) {
  for (QLineEdit* editor : tree->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;
  return nullptr;
}

// A right click on the item, the context menu it opens, and a click on one
// of its entries.
void contextMenu(Fixture& f, QTreeWidgetItem* item, const char* action) {
  QTreeWidget* tree = f.tree();
  const QPoint at = centreOf(tree, item);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &event);
  auto* menu = f.get<QMenu>("TreeView1Menu");
  QVERIFY(menu && menu->isVisible());
  auto* entry = menu->findChild<QAction*>(action);
  QVERIFY(entry);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
  // A disabled entry does not close the menu.
  QCOMPARE(menu->isVisible(), !entry->isEnabled());
  menu->close();
  // Offscreen, the window is not made active again by itself.
  tree->window()->activateWindow();
  if (!QTest::qWaitForWindowActive(tree->window())) qWarning("the window did not become active");
  // "rename" left its editor open, with the focus.
  if (QLineEdit* editor = openEditor(tree)) {
    editor->setFocus();
  } else {
    tree->setFocus();
  }
}

// Types a new label into the in-place editor and presses Return.
void typeLabel(QTreeWidget* tree, const QString& text) {
  QLineEdit* editor = openEditor(tree);
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
  // Characters beyond ASCII come as keys that carry their text.
  for (const QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(editor, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  QTest::keyClick(editor, Qt::Key_Return);
  // The view takes the text from the editor once the key has been handled.
  QCoreApplication::processEvents();
}

void renameByF2(QTreeWidget* tree, QTreeWidgetItem* item, const QString& text) {
  clickItem(tree, item);
  QTest::keyClick(tree, Qt::Key_F2);
  typeLabel(tree, text);
}

void renameByDoubleClick(QTreeWidget* tree, QTreeWidgetItem* item, const QString& text) {
  // As the system sends a double-click: press, release, press, double-click,
  // release.
  const QPoint at = centreOf(tree, item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  typeLabel(tree, text);
}

// A drag of `from` with the mouse and its drop on the upper or lower half of
// `onto`. Offscreen, a drag ends as soon as it starts, so the drop's events
// are sent as the system would send them.
bool dragOnto(QTreeWidget* tree, QTreeWidgetItem* from, QTreeWidgetItem* onto, bool upperHalf) {
  const QPoint start = centreOf(tree, from);
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(tree->viewport(), start + QPoint(0, QApplication::startDragDistance() + 5));
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {},
                      start + QPoint(0, QApplication::startDragDistance() + 5));
  std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(from)}));
  const QRect rect = tree->visualItemRect(onto);
  const QPoint at(rect.center().x(), upperHalf ? rect.top() + 2 : rect.bottom() - 2);
  QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(tree->viewport(), &enter);
  QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(tree->viewport(), &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    return false;
  }
  QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(tree->viewport(), &drop);
  return drop.isAccepted();
}

void undoKey(QTreeWidget* tree) { QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier); }
void redoKey(QTreeWidget* tree) {
  QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}
void redoKeyY(QTreeWidget* tree) { QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier); }

struct ReadBack {
  core::ElementTable table;
  core::NodeTree tree;
  core::Status result;
};
// The records of a saved file: "[group]" and "{label} hex width".
QStringList savedRecords(const QString& path) {
  auto back = std::make_unique<ReadBack>();
  back->result = core::readDetectFile(QFile::encodeName(path).toStdString(),
                                      core::DetectVariant::SearchProgram, back->table, back->tree);
  if (!back->result.ok()) return {QString::fromStdString("error " + back->result.message())};
  QStringList out;
  for (int i = 1; i <= back->tree.count(); ++i) {
    const core::TreeNode& n = back->tree.node(i);
    const QString label = QString::fromStdString(n.text);
    if (n.picture == core::kPictureGroup) {
      out << "[" + label + "]";
      continue;
    }
    const core::DetectEntry& e =
        back->table.row(core::rowOfNode(back->tree, i, core::DetectVariant::SearchProgram));
    out << "{" + label + "} " + QString::fromStdString(e.strErkennung) + " " +
               QString::number(e.intZeilenumbruch);
  }
  return out;
}

// The shortcuts of the page need the window active and the focus on it.
void activate(MainForm& form, QTreeWidget* tree) {
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) qWarning("the window did not become active");
  tree->setFocus();
}

MainForm& loadThirteen(Fixture& f) {
  MainForm& form = f.make();
  f.openDetect(f.write("detect.txt", threeGroupsTenElements()));
  f.tree()->expandAll();
  activate(form, f.tree());
  return form;
}

}  // namespace

class MainFormTreeEditTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void everyEditUndoneAndRedone();
  void renameInPlace();
  void editElementDialog();
  void dragElementToAnotherGroup();
  void deleteGroupAsksFirst();
  void contextMenuFollowsTheNode();
  void saveMarksTheCleanState();
  void loadingStartsANewHistory();
  void previewGoesWithItsElement();
};

// Each edit, made as a user makes it, is undone by Ctrl+Z to the exact
// table, tree and view, and redone by Ctrl+Shift+Z and by Ctrl+Y.
void MainFormTreeEditTest::everyEditUndoneAndRedone() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  const auto item = [&](const char* text) { return itemByText(tree, text); };
  const struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"new Groups",
       [&] {
         f.line("txtNewGroup")->setText("Logos");
         QVERIFY(f.clickOn("cmdNewMainGroup"));
       }},
      {"new Element",
       [&] {
         clickItem(tree, item("Group 2"));
         quendal::setBoxText(f.get<QPlainTextEdit>("txtNewElement"), "FF00\r\n00FF");
         f.line("txtNewZeilenumbruch")->setText("2");
         f.line("txtNewBezeichnung")->setText("Antenna");
         QVERIFY(f.clickOn("cmdNewElement"));
       }},
      {"Delete",
       [&] {
         clickItem(tree, item("Element 6"));
         QTest::keyClick(tree, Qt::Key_Delete);
       }},
      {"rename by F2", [&] { renameByF2(tree, item("Group 3"), QString::fromUtf8("Grüße")); }},
      {"rename by double-click", [&] { renameByDoubleClick(tree, item("Element 9"), "Clock"); }},
      {"edit...",
       [&] {
         f.prompter.pushElement(ui::ElementFields{"ABCD", "4"});
         contextMenu(f, item("Element 1"), "mnuEdit");
       }},
      {"move", [&] { QVERIFY(dragOnto(tree, item("Element 2"), item("Group 2"), false)); }},
      {"delete group...",
       [&] {
         f.prompter.pushAnswer(ui::Answer::Yes);
         contextMenu(f, item("Group 1"), "mnuDeleteGroup");
       }},
      {"addElementToGroup",
       [&] { QVERIFY(form.addElementToGroup("Found", "Lock", "AA55", 1).ok()); }},
  };
  for (const Case& c : cases) {
    const State before = stateOf(form, tree);
    c.act();
    const State after = stateOf(form, tree);
    QVERIFY2(after != before, c.name);
    QVERIFY2(form.detectChangesUnsaved(), c.name);
    QVERIFY2(form.isWindowModified(), c.name);
    undoKey(tree);
    QVERIFY2(stateOf(form, tree) == before, c.name);
    QVERIFY2(!form.detectChangesUnsaved(), c.name);
    redoKey(tree);
    QVERIFY2(stateOf(form, tree) == after, c.name);
    undoKey(tree);
    redoKeyY(tree);
    QVERIFY2(stateOf(form, tree) == after, c.name);
    undoKey(tree);
    QVERIFY2(stateOf(form, tree) == before, c.name);
  }
  QVERIFY(f.prompter.allAnswersUsed());
  QCOMPARE(f.prompter.unscripted(), 0);

  // All of them in a row, undone one by one back to the file as loaded.
  const State loaded = stateOf(form, tree);
  for (const Case& c : cases) c.act();
  QCOMPARE(form.detectUndoStack()->count(), int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) undoKey(tree);
  QVERIFY(stateOf(form, tree) == loaded);
  QVERIFY(!form.detectChangesUnsaved());
  undoKey(tree);  // nothing more to undo
  QVERIFY(stateOf(form, tree) == loaded);
}

void MainFormTreeEditTest::renameInPlace() {
  Fixture f;
  const QString detect = f.write(
      "labels.txt",
      detectFile({"\"[B\xE4r]\"", "\"{one}\"", "\"01\"", "\"1\"", "\"{two}\"", "\"02\"", "\"1\""}));
  MainForm& form = f.make({f.path("none.bin"), detect});
  QTreeWidget* tree = f.tree();
  tree->expandAll();

  renameByF2(tree, itemByText(tree, "one"), QString::fromUtf8("Öl ✓"));
  QVERIFY(itemByText(tree, QString::fromUtf8("Öl ✓")));
  QCOMPARE(form.nodeTree().node(2).text, std::string("\xC3\x96l \xE2\x9C\x93"));
  renameByDoubleClick(tree, itemByText(tree, "two"), "zwei");
  QCOMPARE(form.nodeTree().node(3).text, std::string("zwei"));
  QCOMPARE(form.detectUndoStack()->count(), 2);

  // An empty label is ignored, and so is leaving the editor as it was: the
  // loaded Windows-1252 label keeps its byte.
  renameByF2(tree, itemByText(tree, "zwei"), "");
  QCOMPARE(form.nodeTree().node(3).text, std::string("zwei"));
  QVERIFY(itemByText(tree, "zwei"));
  renameByF2(tree, itemByText(tree, QString::fromUtf8("Bär")), QString::fromUtf8("Bär"));
  QCOMPARE(form.nodeTree().node(1).text, std::string("B\xE4r"));
  QCOMPARE(form.detectUndoStack()->count(), 2);
  // Escape leaves the label alone.
  clickItem(tree, itemByText(tree, "zwei"));
  QTest::keyClick(tree, Qt::Key_F2);
  QLineEdit* editor = openEditor(tree);
  QVERIFY(editor);
  QTest::keyClicks(editor, "xyz");
  QTest::keyClick(editor, Qt::Key_Escape);
  QCOMPARE(form.nodeTree().node(3).text, std::string("zwei"));
  QCOMPARE(form.detectUndoStack()->count(), 2);

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(f.read(saved), QByteArray("\"[B\xE4r]\"\r\n\"{\xC3\x96l \xE2\x9C\x93}\"\r\n\"01\"\r\n"
                                     "\"1\"\r\n\"{zwei}\"\r\n\"02\"\r\n\"1\"\r\n"));
}

void MainFormTreeEditTest::editElementDialog() {
  Fixture f;
  const QString detect = f.write(
      "detect.txt", detectFile({"[G]", "{pic}", "FF0000FFFFFF", "3", "{other}", "AA", "1"}));
  MainForm& form = f.make({f.path("none.bin"), detect});
  QTreeWidget* tree = f.tree();
  tree->expandAll();
  activate(form, tree);
  auto* text1 = f.get<QPlainTextEdit>("Text1");

  f.prompter.pushElement(ui::ElementFields{"F0\r\n0F", "6.5"});
  contextMenu(f, itemByText(tree, "pic"), "mnuEdit");
  const auto& shown = f.prompter.shown().back();
  QCOMPARE(shown.kind, ui::ScriptedPrompter::Shown::Element);
  QCOMPARE(shown.title, QString("edit pic"));
  QCOMPARE(shown.element.fields, (ui::ElementFields{"FF0000FFFFFF", "3"}));
  QCOMPARE(form.elementTable().row(2).strErkennung, std::string("F0\r\n0F"));
  QCOMPARE(form.elementTable().row(2).intZeilenumbruch, int16_t(6));
  QCOMPARE(quendal::boxText(text1), QString("F0\r\n0F"));  // the preview follows

  // A width out of range: a message, nothing changed; a cancel: nothing.
  f.prompter.pushElement(ui::ElementFields{"00", "40000"});
  contextMenu(f, itemByText(tree, "pic"), "mnuEdit");
  QCOMPARE(f.messageTexts(),
           QStringList{"The row width must be a whole number from -32768 to 32767; the element "
                       "was not changed."});
  f.prompter.pushElement(std::nullopt);
  contextMenu(f, itemByText(tree, "pic"), "mnuEdit");
  QCOMPARE(form.elementTable().row(2).strErkennung, std::string("F0\r\n0F"));
  QCOMPARE(form.detectUndoStack()->count(), 1);

  // Undo brings the old picture back into the preview too.
  undoKey(tree);
  QCOMPARE(form.elementTable().row(2).strErkennung, std::string("FF0000FFFFFF"));
  QCOMPARE(quendal::boxText(text1), QString("FF0000FFFFFF"));
}

void MainFormTreeEditTest::dragElementToAnotherGroup() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  const auto item = [&](const char* text) { return itemByText(tree, text); };

  // Onto a group: its last element. Onto an element: before or after it.
  QVERIFY(dragOnto(tree, item("Element 1"), item("Group 3"), true));
  QVERIFY(dragOnto(tree, item("Element 8"), item("Element 2"), true));
  QVERIFY(dragOnto(tree, item("Element 3"), item("Element 5"), false));
  QCOMPARE(item("Group 3")->child(item("Group 3")->childCount() - 1)->text(0),
           QString("Element 1"));
  QCOMPARE(tree->currentItem()->text(0), QString("Element 3"));  // the moved one
  // Groups are not dragged, an element not onto itself or where it is.
  QVERIFY(!dragOnto(tree, item("Group 1"), item("Group 2"), false));
  QVERIFY(!dragOnto(tree, item("Element 4"), item("Element 4"), false));
  QVERIFY(!dragOnto(tree, item("Element 1"), item("Group 3"), false));  // the last already
  QCOMPARE(form.detectUndoStack()->count(), 3);

  const QString saved = f.path("saved.txt");
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(
      savedRecords(saved),
      QStringList({"[Group 1]", "{Element 8} 88FF 3", "{Element 2} 22FF 3", "{Element 4} 44FF 2",
                   "[Group 2]", "{Element 5} 55FF 3", "{Element 3} 33FF 1", "{Element 6} 66FF 1",
                   "{Element 7} 77FF 2", "[Group 3]", "{Element 9} 99FF 1", "{Element 10} 00FF 2",
                   "{Element 1} 11FF 2"}));
}

void MainFormTreeEditTest::deleteGroupAsksFirst() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  const State loaded = stateOf(form, tree);

  f.prompter.pushAnswer(ui::Answer::No);
  contextMenu(f, itemByText(tree, "Group 2"), "mnuDeleteGroup");
  const auto question = f.prompter.messages().at(0);
  QCOMPARE(question.text, QString("Delete the group \"Group 2\" and its 3 elements?"));
  QCOMPARE(question.title, QString::fromUtf8(quendal::kProgramTitle));
  QCOMPARE(question.icon, ui::Icon::Question);
  QCOMPARE(question.buttons, ui::Buttons::YesNo);
  QCOMPARE(question.byDefault, ui::Answer::No);
  QVERIFY(stateOf(form, tree) == loaded);
  QVERIFY(!form.detectChangesUnsaved());

  f.prompter.pushAnswer(ui::Answer::Yes);
  contextMenu(f, itemByText(tree, "Group 2"), "mnuDeleteGroup");
  QVERIFY(!itemByText(tree, "Group 2"));
  QVERIFY(!itemByText(tree, "Element 5"));
  QCOMPARE(form.nodeTree().count(), 9);
  QCOMPARE(form.elementTable().intRowCount, int16_t(13));

  const QString saved = f.path("saved.txt");
  QVERIFY(form.addElementToGroup("Group 3", "Clock", "0102", 2).ok());
  f.prompter.pushFile(saved);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  const QStringList records = savedRecords(saved);
  QCOMPARE(records.size(), 10);
  QVERIFY(!records.contains("[Group 2]") && !records.contains("{Element 5} 55FF 3"));
  QCOMPARE(records.back(), QString("{Clock} 0102 2"));
}

// The entries that do not apply to the node under the mouse are disabled
// and do nothing.
void MainFormTreeEditTest::contextMenuFollowsTheNode() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  auto* menu = f.get<QMenu>("TreeView1Menu");
  const auto enabled = [&](const char* name) {
    return menu->findChild<QAction*>(name)->isEnabled();
  };
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  QCOMPARE(texts, QStringList({"rename", "edit...", "delete", "delete group..."}));

  contextMenu(f, itemByText(tree, "Group 1"), "mnuDelete");
  QVERIFY(enabled("mnuRename") && !enabled("mnuEdit") && !enabled("mnuDelete") &&
          enabled("mnuDeleteGroup"));
  QCOMPARE(form.nodeTree().count(), 13);
  contextMenu(f, itemByText(tree, "Element 2"), "mnuDeleteGroup");
  QVERIFY(enabled("mnuRename") && enabled("mnuEdit") && enabled("mnuDelete") &&
          !enabled("mnuDeleteGroup"));
  QCOMPARE(form.nodeTree().count(), 13);
  QVERIFY(f.prompter.shown().size() == 1);  // the open dialog of the detect file only

  // "delete" is the Delete key, "rename" the F2 key.
  contextMenu(f, itemByText(tree, "Element 2"), "mnuDelete");
  QVERIFY(!itemByText(tree, "Element 2"));
  contextMenu(f, itemByText(tree, "Element 3"), "mnuRename");
  typeLabel(tree, "third");
  QVERIFY(itemByText(tree, "third"));
  QCOMPARE(form.detectUndoStack()->count(), 2);
}

// A save is the clean state: no unsaved changes, no "[*]" in the caption,
// and the page says where the file went, until the tree changes again.
void MainFormTreeEditTest::saveMarksTheCleanState() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  auto* savedLabel = f.get<QLabel>("lblDetectSaved");
  QVERIFY(savedLabel && savedLabel->text().isEmpty());

  renameByF2(tree, itemByText(tree, "Group 1"), "Logos");
  QVERIFY(form.saveDetectFile());
  const QString detect = form.erkennFilePath();
  QCOMPARE(savedLabel->text(), "Saved " + detect);
  QVERIFY(!form.detectChangesUnsaved());
  QVERIFY(!form.isWindowModified());
  QCOMPARE(savedRecords(detect).front(), QString("[Logos]"));

  undoKey(tree);
  QVERIFY(form.detectChangesUnsaved());
  QVERIFY(form.isWindowModified());
  QVERIFY(savedLabel->text().isEmpty());
  redoKey(tree);
  QVERIFY(!form.detectChangesUnsaved());  // back at the saved state
  QVERIFY(!form.isWindowModified());

  // The page's save button does the same, onto another file.
  QTest::keyClick(tree, Qt::Key_Delete);  // Group 1 is selected: nothing
  clickItem(tree, itemByText(tree, "Element 4"));
  QTest::keyClick(tree, Qt::Key_Delete);
  QVERIFY(form.detectChangesUnsaved());
  const QString other = f.path("other.txt");
  f.prompter.pushFile(other);
  QVERIFY(f.clickOn("cmdSaveErkennfile"));
  QCOMPARE(savedLabel->text(), "Saved " + other);
  QVERIFY(!form.detectChangesUnsaved());
  QVERIFY(!savedRecords(other).contains("{Element 4} 44FF 2"));
  QVERIFY(f.prompter.messages().empty());
}

void MainFormTreeEditTest::loadingStartsANewHistory() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  f.line("txtNewGroup")->setText("Logos");
  QVERIFY(f.clickOn("cmdNewMainGroup"));
  QCOMPARE(form.detectUndoStack()->count(), 1);

  // Asked whether to save first: No, and the other file is loaded.
  f.prompter.pushAnswer(ui::Answer::No);
  f.openDetect(f.write("other.txt", detectFile({"[G]", "{e}", "00", "1"})));
  QCOMPARE(form.detectUndoStack()->count(), 0);
  QVERIFY(!form.detectChangesUnsaved());
  const State loaded = stateOf(form, tree);
  tree->setFocus();
  undoKey(tree);
  QVERIFY(stateOf(form, tree) == loaded);
}

// The strip and Text1 show a picture only while its element is in the tree:
// "delete group..." of its group, or another detect file, drops it; the
// deletion of another group keeps it.
void MainFormTreeEditTest::previewGoesWithItsElement() {
  Fixture f;
  MainForm& form = loadThirteen(f);
  QTreeWidget* tree = f.tree();
  auto* text1 = f.get<QPlainTextEdit>("Text1");
  const auto stripHasInk = [&] {
    const core::Surface& strip = f.strip();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        if (strip.pixel(x, y) == core::kBlack) return true;
    return false;
  };
  clickItem(tree, itemByText(tree, "Element 6"));  // 66FF, 1 byte a row
  QCOMPARE(quendal::boxText(text1), QString("66FF"));
  QVERIFY(stripHasInk());

  f.prompter.pushAnswer(ui::Answer::Yes);
  contextMenu(f, itemByText(tree, "Group 3"), "mnuDeleteGroup");
  QVERIFY(!itemByText(tree, "Group 3"));
  QCOMPARE(quendal::boxText(text1), QString("66FF"));
  QVERIFY(stripHasInk());

  f.prompter.pushAnswer(ui::Answer::Yes);
  contextMenu(f, itemByText(tree, "Group 2"), "mnuDeleteGroup");
  QVERIFY(!itemByText(tree, "Element 6"));
  QCOMPARE(quendal::boxText(text1), QString());
  QVERIFY(!stripHasInk());
  QCOMPARE(f.strip().pixel(0, 0), int64_t{core::kPaleYellow});

  clickItem(tree, itemByText(tree, "Element 3"));  // 33FF, 1 byte a row
  QVERIFY(stripHasInk());
  f.prompter.pushAnswer(ui::Answer::No);  // the deletions are not saved
  QVERIFY(f.openDetect(f.write("other.txt", detectFile({"\"[Other]\""}))));
  QCOMPARE(form.erkennFilePath(), f.path("other.txt"));
  QCOMPARE(quendal::boxText(text1), QString());
  QVERIFY(!stripHasInk());
}

QTEST_MAIN(MainFormTreeEditTest)
#include "mainform_treeedit_test.moc"
