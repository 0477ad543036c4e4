/*
 * Exercises DetectDocument against real files in a temporary directory: reading, adding elements,
 * undo and redo, the view callbacks, saving, and failed reads and saves. Each test starts from a
 * small file that SetUp writes and opens, so the document begins unmodified with an empty history.
 * Most tests then flatten table and tree into a list of strings and compare it with the list
 * expected for the loaded file. One test lowers a limit of the whole process for a moment and has
 * to put it back.
 */
#include "search/detectdocument.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "core/detectfile.h"

namespace quendal {
namespace {

// Two groups with three elements, in the search program's format.
constexpr char kTwoGroups[] =
    "[Logos]\r\n{Start}\r\nFF00\r\n1\r\n{End}\r\n00FF\r\n2\r\n"
    "[Icons]\r\n{Bell}\r\nAAAA\r\n1\r\n";

class DetectDocumentTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. An ASSERT inside write leaves only
  // write itself, but open would then fail and stop the setup.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    write(path("detect.txt"), kTwoGroups);
    ASSERT_TRUE(doc.open(path("detect.txt")).ok());
  }

  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  static void write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }
  // A file that cannot be opened reads as empty, so comparing with non-empty bytes also shows that
  // the file is there.
  static QByteArray read(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
  // The records as the tree holds them: "[group]", "{label} hex width".
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    for (int i = 1; i <= doc.tree().count(); ++i) {
      const core::TreeNode& node = doc.tree().node(i);
      if (node.picture == core::kPictureGroup) {
        out.push_back("[" + node.text + "]");
        // Groups are listed by label alone; only elements are looked up in the table.
        continue;
      }
      const core::DetectEntry& row =
          doc.table().row(core::rowOfNode(doc.tree(), i, core::DetectVariant::SearchProgram));
      out.push_back("{" + node.text + "} " + row.strErkennung + " " +
                    std::to_string(row.intZeilenumbruch));
    }
    return out;
  }

  QTemporaryDir dir;
  DetectDocument doc;
};

// What records gives for kTwoGroups: the three lines {End}, 00FF and 2 become "{End} 00FF 2".
const std::vector<std::string> kLoaded = {"[Logos]", "{Start} FF00 1", "{End} 00FF 2", "[Icons]",
                                          "{Bell} AAAA 1"};

TEST_F(DetectDocumentTest, OpenedFileIsUnmodifiedWithNoHistory) {
  EXPECT_EQ(records(), kLoaded);
  EXPECT_EQ(doc.path(), path("detect.txt"));
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.undoStack().count(), 0);
  EXPECT_EQ(doc.groupLabels(), QStringList({"Logos", "Icons"}));
}

TEST_F(DetectDocumentTest, AddedElementIsOneStepThatUndoAndRedoTakeBackAndBringAgain) {
  std::vector<bool> told;
  DetectDocument::View view;
  // Set after SetUp has opened the file, so that read is not recorded. The lambda refers to a
  // local that is gone before doc is destroyed, which works because the document's destructor
  // blocks the stack's signals.
  view.modifiedChanged = [&told](bool modified) { told.push_back(modified); };
  doc.setView(view);

  const core::Result<int> added = doc.addElementToGroup("Icons", "Clock", "0102", 2);
  ASSERT_TRUE(added.ok());
  // A node's parent is itself a position in the tree, so it can be passed straight to node.
  EXPECT_EQ(doc.tree().node(doc.tree().node(*added).parent).text, "Icons");
  std::vector<std::string> withClock = kLoaded;
  withClock.push_back("{Clock} 0102 2");
  EXPECT_EQ(records(), withClock);
  EXPECT_TRUE(doc.modified());
  // The element was pushed inside a macro, and the stack counts the macro as one command.
  EXPECT_EQ(doc.undoStack().count(), 1);

  doc.undoStack().undo();
  EXPECT_EQ(records(), kLoaded);
  EXPECT_FALSE(doc.modified());
  doc.undoStack().redo();
  EXPECT_EQ(records(), withClock);
  EXPECT_TRUE(doc.modified());
  // One call for each flip: the add, the undo and the redo. The macro reports once as a whole.
  EXPECT_EQ(told, std::vector<bool>({true, false, true}));
}

TEST_F(DetectDocumentTest, ElementForAGroupNotThereBringsItsGroupInTheSameStep) {
  const core::Result<int> added = doc.addElementToGroup("Found", "Band", "0F0F", 1);
  ASSERT_TRUE(added.ok());
  std::vector<std::string> withFound = kLoaded;
  withFound.insert(withFound.end(), {"[Found]", "{Band} 0F0F 1"});
  EXPECT_EQ(records(), withFound);
  // Group and element were pushed separately, yet the macro makes them one step, so the single
  // undo below removes both.
  EXPECT_EQ(doc.undoStack().count(), 1);
  doc.undoStack().undo();
  EXPECT_EQ(records(), kLoaded);
}

TEST_F(DetectDocumentTest, RefusedElementAddsNothing) {
  // Same label and hex string as in the test before, so the width of 40000 is what gets refused.
  // The group "Found" does not exist either, which lets the unchanged records show that no empty
  // group is left behind.
  const core::Result<int> added = doc.addElementToGroup("Found", "Band", "0F0F", 40000);
  EXPECT_FALSE(added.ok());
  EXPECT_EQ(records(), kLoaded);
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.undoStack().count(), 0);
}

TEST_F(DetectDocumentTest, ViewFollowsEveryStepOfAnEditAndItsUndo) {
  std::vector<std::string> steps;
  DetectDocument::View view;
  // Both callbacks read the node's key from the tree, so inserted has to come after the node is in
  // and removing before it is out.
  view.steps.inserted = [&](int pos) { steps.push_back("+" + doc.tree().node(pos).key); };
  view.steps.removing = [&](int pos) { steps.push_back("-" + doc.tree().node(pos).key); };
  view.edited = [&](const TreeEdit&, bool forward, bool refresh) {
    steps.push_back(std::string(forward ? "done" : "undone") + (refresh ? " refresh" : ""));
  };
  doc.setView(view);
  doc.push("delete", deleteElementEdit(doc.tree(), doc.tree().findKey("CH 3")));
  doc.undoStack().undo();
  doc.undoStack().redo();
  // The push runs the first redo, hence "done" without refresh; the undo and the second redo both
  // ask for one.
  EXPECT_EQ(steps, std::vector<std::string>(
                       {"-CH 3", "done", "+CH 3", "undone refresh", "-CH 3", "done refresh"}));
  // An empty edit is no step.
  doc.push("rename", renameEdit(doc.tree(), 1, "Logos"));
  // Position 1 is already labelled "Logos", so the rename comes out empty and push returns before
  // touching the stack; the one step is the deletion.
  EXPECT_EQ(doc.undoStack().count(), 1);
}

TEST_F(DetectDocumentTest, SaveWritesTheTreeAndMakesItTheCleanState) {
  ASSERT_TRUE(doc.addElementToGroup("Logos", "Mid", "1234", 2).ok());
  const QString saved = path("saved.txt");
  ASSERT_TRUE(doc.save(saved).ok());
  EXPECT_EQ(doc.path(), saved);
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(read(path("detect.txt")), QByteArray(kTwoGroups));  // the file read is left alone

  DetectDocument reread;
  ASSERT_TRUE(reread.open(saved).ok());
  // Both documents are compared as formatted text, which covers table and tree together.
  EXPECT_EQ(
      core::formatDetectFile(reread.table(), reread.tree(), core::DetectVariant::SearchProgram),
      core::formatDetectFile(doc.table(), doc.tree(), core::DetectVariant::SearchProgram));
  EXPECT_EQ(reread.groupLabels(), doc.groupLabels());

  // Away from the saved state and back.
  doc.undoStack().undo();
  // The saved state is a place in the history: undo steps off it and sets the flag, redo returns
  // to it and clears the flag.
  EXPECT_TRUE(doc.modified());
  doc.undoStack().redo();
  EXPECT_FALSE(doc.modified());
}

// A write that fails halfway (the file size limit): the document stays
// modified with its path, the file on disk keeps its bytes, and no part of
// the new one is left beside it.
TEST_F(DetectDocumentTest, FailedSaveKeepsTheModifiedFlagAndTheFile) {
  // The hex strings alone come to 40 * 64 = 2560 characters, well above the 512 byte limit set
  // below, so the write cannot complete.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(doc.addElementToGroup("Icons", "Row", std::string(64, 'E'), 32).ok());
  ASSERT_TRUE(doc.modified());

  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the write
  // fail with an error that save can return.
  const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const core::Status saved = doc.save(path("detect.txt"));
  // Restored before the checks, since the limit holds for the whole process and would hit later
  // writes too.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, xfsz);

  EXPECT_FALSE(saved.ok());
  EXPECT_TRUE(doc.modified());
  EXPECT_EQ(doc.path(), path("detect.txt"));
  EXPECT_EQ(read(path("detect.txt")), QByteArray(kTwoGroups));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"detect.txt"}));
}

TEST_F(DetectDocumentTest, FileThatCannotBeOpenedChangesOnlyThePath) {
  ASSERT_TRUE(doc.addElementToGroup("Icons", "Clock", "0102", 2).ok());
  const core::Status read = doc.open(path("gone.txt"));
  EXPECT_TRUE(core::notOpened(read));
  EXPECT_EQ(doc.path(), path("gone.txt"));
  EXPECT_TRUE(doc.modified());
  EXPECT_EQ(doc.undoStack().count(), 1);
  // Five nodes from the file plus "Clock": the failed open left the edited tree in place.
  EXPECT_EQ(doc.tree().count(), 6);
}

}  // namespace
}  // namespace quendal
