// Faults during the editor's bitmap exports: "save bmp" and Save All's
// numbered bitmaps and its copy "erkennfile.txt". Each case runs in a child
// process as an ordinary user (faultsupport.h).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "testing/editorwindowtest.h"
#include "testing/faultexpect.h"
#include "testing/faultsupport.h"

namespace faults {
namespace {

using ui::Answer;

// What the case writes onto.
enum class Export {
  SaveBmp,     // "save bmp" of the shown picture onto picture.bmp
  SaveAllBmp,  // Save All: the first numbered bitmap, 2.bmp
  SaveAllCopy  // Save All: "erkennfile.txt" after bitmaps that fit
};

std::string exportName(Export e) {
  switch (e) {
    case Export::SaveBmp:
      return "SaveBmp";
    case Export::SaveAllBmp:
      return "SaveAllBitmap";
    case Export::SaveAllCopy:
      return "SaveAllDetectCopy";
  }
  return "?";
}

struct BitmapCase {
  Export target;
  Fault fault;
};

constexpr int kLongLabel = 40 * 1024;

class BitmapFault : public ::testing::TestWithParam<BitmapCase> {
 protected:
  BitmapFault() {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir().mkpath(folder()));
  }
  QString folder() const { return dir_.path() + "/out"; }
  QString targetName() const {
    switch (GetParam().target) {
      case Export::SaveBmp:
        return "picture.bmp";
      case Export::SaveAllBmp:
        return "2.bmp";
      case Export::SaveAllCopy:
        return "erkennfile.txt";
    }
    return QString();
  }

  Seen run() {
    const BitmapCase c = GetParam();
    Plan plan;
    plan.fault = c.fault;
    plan.root = dir_.path();
    plan.folder = folder();
    plan.target = folder() + "/" + targetName();
    plan.flash = plan.root + "/flash.bin";
    if (c.target == Export::SaveAllCopy) {
      plan.sizeLimit = 8 * 1024;  // each bitmap fits, the 40 KiB detect file does not
      plan.headroom = 24 * 1024;
    } else {
      plan.sizeLimit = 64;  // part of a bitmap's header
      plan.headroom = 0;
    }
    return runCase(
        plan,
        [c](const Plan& p) {
          const wintest::Fixture f = wintest::makeFixture(p.root);
          if (c.target == Export::SaveAllCopy) {
            // Small pictures, a large detect file: a long label makes it so.
            wintest::writeDetectFile(f.detect,
                                     {{"Logos",
                                       {{"Alpha", wintest::kAlphaHex, 2},
                                        {QString(kLongLabel, 'L'), wintest::kGammaHex, 1}}}});
          }
          // An earlier export in the folder.
          for (const char* name : {"picture.bmp", "2.bmp", "3.bmp", "5.bmp", "erkennfile.txt"})
            writeBytes(p.folder + "/" + name, QByteArray("earlier ") + name);
        },
        [c](Child& child) {
          const Plan& p = child.plan();
          wintest::Window w;
          w.start({p.flash, p.root + "/detect.txt"});
          child.check(w.picture(2) == core::kPictureFound, "Alpha was not found");
          w.clickNode(2);
          w.prompter.clearShown();
          child.strike();
          if (c.target == Export::SaveBmp) {
            w.prompter.pushFile(p.target);
            w.prompter.pushAnswer(Answer::Yes);  // overwrite
            w.click("cmd_savebmp");
          } else {
            w.prompter.pushFile(p.folder + "/wird ignoriert");
            w.prompter.pushAnswer(Answer::Yes);  // files may be overwritten
            w.click("cmdSaveAllPics");
          }
          child.check(w.prompter.allAnswersUsed(), "a question was not asked");
          child.finish(w.prompter, w.form->statusText(), w.form->changed());
        });
  }

  QTemporaryDir dir_;
};

std::string bitmapCaseName(const ::testing::TestParamInfo<BitmapCase>& info) {
  return exportName(info.param.target) + "_" + faultName(info.param.fault);
}

void PrintTo(const BitmapCase& c, std::ostream* out) {
  *out << exportName(c.target) << " " << faultName(c.fault);
}

TEST_P(BitmapFault, TargetKeepsItsBytesAndTheFailureIsShown) {
  const Seen seen = run();
  FAULT_CASE_RAN(seen);
  const BitmapCase c = GetParam();
  const QString target = folder() + "/" + targetName();
  ASSERT_TRUE(seen.before.files.contains(targetName())) << seen.describe().toStdString();
  if (c.target == Export::SaveAllCopy) {
    // The bitmaps before it are written; the copy keeps its old bytes and
    // no temporary file stays.
    EXPECT_EQ(seen.after.files.value(targetName()), seen.before.files.value(targetName()))
        << seen.describe().toStdString();
    EXPECT_EQ(seen.after.names(), seen.before.names()) << seen.describe().toStdString();
    EXPECT_NE(seen.after.files.value("2.bmp"), seen.before.files.value("2.bmp"))
        << "the bitmaps before the copy were not written";
  } else {
    expectFolderUnchanged(seen);
  }
  expectReported(seen, {target}, causeOf(c.fault));
  if (c.target == Export::SaveBmp) {
    EXPECT_EQ(seen.boxes.back().icon, ui::Icon::Critical);
  } else {
    EXPECT_TRUE(seen.boxes.back().text.startsWith("SaveAll: ")) << seen.describe().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BitmapFault,
                         ::testing::Values(BitmapCase{Export::SaveBmp, Fault::ReadOnlyFolder},
                                           BitmapCase{Export::SaveBmp, Fault::FileSizeLimit},
                                           BitmapCase{Export::SaveBmp, Fault::FullDisk},
                                           BitmapCase{Export::SaveAllBmp, Fault::ReadOnlyFolder},
                                           BitmapCase{Export::SaveAllBmp, Fault::FileSizeLimit},
                                           BitmapCase{Export::SaveAllBmp, Fault::FullDisk},
                                           BitmapCase{Export::SaveAllCopy, Fault::FileSizeLimit},
                                           BitmapCase{Export::SaveAllCopy, Fault::FullDisk}),
                         bitmapCaseName);

// Known fault: a read-only bitmap or detect file copy is replaced, since
// AtomicFile's rename needs only a writable folder (see
// fault_editor_save_test.cpp).
INSTANTIATE_TEST_SUITE_P(KnownFaults, BitmapFault,
                         ::testing::Values(BitmapCase{Export::SaveBmp, Fault::ReadOnlyFile},
                                           BitmapCase{Export::SaveAllBmp, Fault::ReadOnlyFile},
                                           BitmapCase{Export::SaveAllCopy, Fault::ReadOnlyFile}),
                         bitmapCaseName);

}  // namespace
}  // namespace faults
