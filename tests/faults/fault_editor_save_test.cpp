// Faults during the editor's saves of the fullflash copy ("save file as...",
// "save", the save when closing) and of its companion detect file. The
// window is driven as a user drives it; each case runs in a child process
// as an ordinary user (faultsupport.h).
//
// Already covered by editor/mainform_save_test.cpp and not repeated here:
// "save file as..." with the fullflash deleted and under a file size limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "testing/editorwindowtest.h"
#include "testing/faultexpect.h"
#include "testing/faultsupport.h"

namespace faults {
namespace {

using ui::Answer;

enum class Entry { SaveAs, Save, Closing };

std::string entryName(Entry entry) {
  switch (entry) {
    case Entry::SaveAs:
      return "SaveFileAs";
    case Entry::Save:
      return "Save";
    case Entry::Closing:
      return "Closing";
  }
  return "?";
}

// The folder of one case: the fullflash and the detect file at its top, the
// target in "out" below it.
class CaseFolder {
 public:
  CaseFolder() {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir().mkpath(folder()));
  }
  QString root() const { return dir_.path(); }
  QString folder() const { return root() + "/out"; }
  Plan plan(Fault fault, const QString& targetName) const {
    Plan p;
    p.fault = fault;
    p.root = root();
    p.folder = folder();
    p.target = folder() + "/" + targetName;
    p.flash = root() + "/flash.bin";
    return p;
  }

 private:
  QTemporaryDir dir_;
};

// An earlier save: the fullflash with another picture of its own at Alpha's
// offset, so that neither a fresh copy nor the copy with the current pictures
// equals it, while it is still a save of that fullflash (the closing save
// patches only those in place).
QByteArray earlierSave(const QString& flash) {
  QByteArray bytes = wintest::readAll(flash);
  if (bytes.size() >= wintest::kAlphaOffset + 4)
    bytes.replace(wintest::kAlphaOffset, 4, wintest::fromHex("11223344"));
  return bytes;
}

// Opens and searches the standard fixture and inverts Alpha: one unsaved
// change. The size question, when the fullflash has an unusual size, is
// answered Yes.
void openAndChange(Child& child, wintest::Window& w, const QString& detect, bool sizeQuestion) {
  if (sizeQuestion) w.prompter.pushAnswer(Answer::Yes);
  w.start({child.plan().flash, detect});
  child.check(w.picture(2) == core::kPictureFound, "Alpha was not found");
  child.check(w.picture(3) == core::kPictureFound, "Beta was not found");
  w.clickNode(2);
  w.click("cmd_invert");
  child.check(w.form->changed(), "inverting did not count as a change");
  child.check(w.prompter.allAnswersUsed(), "the open asked other questions");
  w.prompter.clearShown();
}

// The save of the case's entry onto the target, every question answered Yes.
void save(wintest::Window& w, Entry entry, const QString& target) {
  switch (entry) {
    case Entry::SaveAs:
      w.prompter.pushFile(target);
      w.prompter.pushAnswer(Answer::Yes);  // overwrite the earlier save
      w.click("cmd_saveFile");
      break;
    case Entry::Save:
      w.prompter.pushAnswer(Answer::Yes);
      w.click("cmdSavenow");
      break;
    case Entry::Closing:
      w.prompter.pushAnswer(Answer::Yes);  // "Änderungen in ... speichen?"
      w.form->close();
      break;
  }
}

// ---------------------------------------------------------------------------
// The fullflash copy.

struct CopyCase {
  Entry entry;
  Fault fault;
  qint64 shortenedSize = 0;
};

std::string copyCaseName(const ::testing::TestParamInfo<CopyCase>& info) {
  return entryName(info.param.entry) + "_" + faultName(info.param.fault);
}

void PrintTo(const CopyCase& c, std::ostream* out) {
  *out << entryName(c.entry) << " " << faultName(c.fault);
}

class SaveCopyFault : public ::testing::TestWithParam<CopyCase> {
 protected:
  Seen run() {
    const CopyCase c = GetParam();
    Plan plan = folder_.plan(c.fault, "save.bin");
    plan.sizeLimit = 1024 * 1024;  // a quarter of the copy
    plan.headroom = 1024 * 1024;
    if (c.shortenedSize > 0) plan.shortenedSize = c.shortenedSize;
    return runCase(
        plan,
        [](const Plan& p) {
          wintest::makeFixture(p.root);
          writeBytes(p.target, earlierSave(p.flash));
        },
        [c](Child& child) {
          const Plan& p = child.plan();
          wintest::Window w;
          // "save" and closing save into the remembered save file.
          if (c.entry != Entry::SaveAs) w.settings.values = {{"SaveFile", p.target.toStdString()}};
          openAndChange(child, w, p.root + "/detect.txt", false);
          child.strike();
          save(w, c.entry, p.target);
          child.finish(w.prompter, w.form->statusText(), w.form->changed());
        });
  }

  void expectRefused(const Seen& seen) {
    const CopyCase c = GetParam();
    const Plan plan = folder_.plan(c.fault, "save.bin");
    ASSERT_TRUE(seen.before.files.contains("save.bin")) << seen.describe().toStdString();
    expectFolderUnchanged(seen);
    QStringList names{plan.target};
    if (c.fault == Fault::FlashDeleted || c.fault == Fault::FlashShortened) names << plan.flash;
    expectReported(seen, names, causeOf(c.fault));
    EXPECT_EQ(seen.boxes.back().icon, ui::Icon::Critical);
    // The question before the save, then the error; no "saved" box.
    EXPECT_EQ(seen.boxes.size(), 2u) << seen.describe().toStdString();
    EXPECT_TRUE(seen.changed) << "a failed save counted as done";
    EXPECT_FALSE(seen.status.endsWith(" saved.")) << seen.status.toStdString();
  }

  CaseFolder folder_;
};

TEST_P(SaveCopyFault, TargetKeepsItsBytesAndTheFailureIsShown) {
  const Seen seen = run();
  FAULT_CASE_RAN(seen);
  expectRefused(seen);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveCopyFault,
                         ::testing::Values(CopyCase{Entry::SaveAs, Fault::ReadOnlyFolder},
                                           CopyCase{Entry::SaveAs, Fault::FullDisk},
                                           CopyCase{Entry::SaveAs, Fault::ElementWriteFails},
                                           CopyCase{Entry::Save, Fault::ReadOnlyFolder},
                                           CopyCase{Entry::Save, Fault::FileSizeLimit},
                                           CopyCase{Entry::Save, Fault::FullDisk},
                                           CopyCase{Entry::Save, Fault::FlashDeleted},
                                           CopyCase{Entry::Save, Fault::ElementWriteFails},
                                           CopyCase{Entry::Closing, Fault::ReadOnlyFolder},
                                           CopyCase{Entry::Closing, Fault::FileSizeLimit},
                                           CopyCase{Entry::Closing, Fault::FullDisk},
                                           CopyCase{Entry::Closing, Fault::ElementWriteFails}),
                         copyCaseName);

// Known faults of the save path, kept here until they are fixed:
// - A read-only save file is replaced: AtomicFile renames its complete
//   temporary file over the target, and a rename needs only a writable
//   folder, so the file's own permission bits never count.
// - A fullflash replaced by a shorter file after it was opened is copied as
//   it now is: the save reports success with a copy of the wrong length
//   (pieces past the new end lengthen it, zero-filled) or with the opened
//   file's tail missing.
INSTANTIATE_TEST_SUITE_P(KnownFaults, SaveCopyFault,
                         ::testing::Values(CopyCase{Entry::SaveAs, Fault::ReadOnlyFile},
                                           CopyCase{Entry::Save, Fault::ReadOnlyFile},
                                           CopyCase{Entry::Closing, Fault::ReadOnlyFile},
                                           CopyCase{Entry::SaveAs, Fault::FlashShortened, 0x10000},
                                           CopyCase{Entry::Save, Fault::FlashShortened,
                                                    2 * 1024 * 1024}),
                         copyCaseName);

// ---------------------------------------------------------------------------
// The companion detect file: the copy fits, its detect file does not.

class CompanionFault : public ::testing::TestWithParam<Fault> {
 protected:
  static constexpr qint64 kFlashSize = 0x30000;         // 192 KiB
  static constexpr int kLongPictureBytes = 150 * 1024;  // 300 KiB of hex

  Seen run() {
    Plan plan = folder_.plan(GetParam(), "save.bin");
    plan.sizeLimit = 256 * 1024;  // above the copy, below the detect file
    plan.headroom = 256 * 1024;   // the copy's room once the old save is gone
    return runCase(
        plan,
        [](const Plan& p) {
          // Gamma is replaced by a long picture that is not in the fullflash:
          // it makes the detect file larger than the copy.
          const wintest::Fixture f = wintest::makeFixture(p.root, kFlashSize);
          const QByteArray longPicture = wintest::patternBytes(kLongPictureBytes, 7);
          wintest::writeDetectFile(
              f.detect,
              {{"Logos",
                {{"Alpha", wintest::kAlphaHex, 2},
                 {"Beta", QString::fromLatin1(f.beta.toHex().toUpper()), 13}}},
               {"More", {{"Long", QString::fromLatin1(longPicture.toHex().toUpper()), 16}}}});
          writeBytes(p.target, earlierSave(p.flash));
        },
        [](Child& child) {
          const Plan& p = child.plan();
          wintest::Window w;
          openAndChange(child, w, p.root + "/detect.txt", true);
          child.check(w.picture(5) == core::kPictureNotFound, "the long picture was found");
          child.strike();
          save(w, Entry::SaveAs, p.target);
          child.finish(w.prompter, w.form->statusText(), w.form->changed());
        });
  }

  CaseFolder folder_;
};

TEST_P(CompanionFault, NoCompanionIsLeftAndTheFailureIsShown) {
  const Seen seen = run();
  FAULT_CASE_RAN(seen);
  const QString companion = folder_.folder() + "/save.bin_1.txt";
  // No companion, no temporary file: the names are those from before.
  EXPECT_EQ(seen.after.names(), seen.before.names()) << seen.describe().toStdString();
  expectReported(seen, {companion}, causeOf(GetParam()));
  EXPECT_EQ(seen.boxes.back().icon, ui::Icon::Critical);
  EXPECT_TRUE(seen.changed) << "a save without its detect file counted as done";
}

// Known fault: when only the companion detect file cannot be written, the
// save copy has already been replaced (editorlogic.cpp saveFlash commits the
// copy before it writes the companion) and the status line still reads
// "... saved.", against "the target keeps its old bytes" for every failed
// save.
TEST_P(CompanionFault, TheSaveCopyKeepsItsBytesToo) {
  const Seen seen = run();
  FAULT_CASE_RAN(seen);
  expectFolderUnchanged(seen);
  EXPECT_FALSE(seen.status.endsWith(" saved.")) << seen.status.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, CompanionFault,
                         ::testing::Values(Fault::FileSizeLimit, Fault::FullDisk),
                         [](const ::testing::TestParamInfo<Fault>& c) {
                           return faultName(c.param);
                         });

}  // namespace
}  // namespace faults
