// Faults during the search program's save of the detect file
// ("  Detect file for append...  " on the page "Detectfile Edit"). Each case
// runs in a child process as an ordinary user (faultsupport.h).
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>

#include "imaging/settingsstore.h"
#include "search/mainform.h"
#include "testing/faultexpect.h"
#include "testing/faultsupport.h"
#include "testing/scriptedprompter.h"
#include "ui/prompter.h"

namespace faults {
namespace {

constexpr int kPictureBytes = 4096;  // 8 KiB of hex: larger than the size limit

// Builds a detect file with one group and one picture: four fields, each in quotes on its own CR
// LF line, as in "{Wide}". Hex digits contain no quotes, so nothing needs escaping.
QByteArray detectText() {
  QByteArray picture(kPictureBytes, '\0');
  // The char cast keeps the low byte: 3, 32, 61 and so on. As 29 is odd, the pattern repeats only
  // after 256 bytes.
  for (int i = 0; i < kPictureBytes; ++i) picture[i] = char(i * 29 + 3);
  QByteArray text;
  for (const QByteArray& field :
       {QByteArray("[Logos]"), QByteArray("{Wide}"), picture.toHex().toUpper(), QByteArray("16")})
    text += '"' + field + "\"\r\n";
  return text;
}

class DetectFileFault : public ::testing::TestWithParam<Fault> {
 protected:
  // EXPECT, not ASSERT: a fatal assertion returns from its function, which a constructor does not
  // allow.
  DetectFileFault() {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir().mkpath(folder()));
  }
  QString folder() const { return dir_.path() + "/out"; }
  QString target() const { return folder() + "/saved.txt"; }

  Seen run() {
    Plan plan;
    plan.fault = GetParam();
    plan.root = dir_.path();
    plan.folder = folder();
    plan.target = target();
    // The picture alone is 8192 hex digits, so a limit of 4096 bytes is reached partway through
    // the save.
    plan.sizeLimit = 4 * 1024;
    plan.headroom = 4 * 1024;
    return runCase(
        plan,
        [](const Plan& p) {
          writeBytes(p.root + "/detect.txt", detectText());
          // The old file brings up the overwrite question and supplies the bytes that must
          // survive.
          writeBytes(p.target, "an earlier detect file\r\n");
        },
        [](Child& child) {
          const Plan& p = child.plan();
          ui::ScriptedPrompter prompter(QString::fromUtf8(quendal::kProgramTitle));
          core::MemorySettingsStore settings;
          quendal::MainForm form(prompter, settings);
          form.startUp({p.root + "/none.bin", p.root + "/detect.txt"});
          form.show();
          // One node for the group and one for the picture. Checked before the fault strikes, so a
          // failed load is not mistaken for a failed save.
          child.check(form.nodeTree().count() == 2, "the detect file was not read");
          // Drops the boxes from start-up; the test counts only those of the save.
          prompter.clearShown();
          child.strike();
          // Queued before the click, because click() runs the save, questions included, before it
          // returns.
          prompter.pushFile(p.target);
          prompter.pushAnswer(ui::Answer::Yes);  // overwrite
          auto* save = form.findChild<QPushButton*>("cmdSaveErkennfile");
          if (child.check(save != nullptr, "no cmdSaveErkennfile")) save->click();
          child.check(prompter.allAnswersUsed(), "the overwrite question was not asked");
          child.finish(prompter, QString(), false);
        });
  }

  QTemporaryDir dir_;
};

TEST_P(DetectFileFault, TargetKeepsItsBytesAndTheFailureIsShown) {
  const Seen seen = run();
  FAULT_CASE_RAN(seen);
  // Without an earlier file, an unchanged folder would prove nothing about kept bytes.
  ASSERT_TRUE(seen.before.files.contains("saved.txt")) << seen.describe().toStdString();
  expectFolderUnchanged(seen);
  expectReported(seen, {target()}, causeOf(GetParam()));
  EXPECT_EQ(seen.boxes.back().icon, ui::Icon::Critical);
  // The overwrite question and then the error; a further box, such as a success message, would
  // make three.
  EXPECT_EQ(seen.boxes.size(), 2u) << seen.describe().toStdString();
}

std::string caseName(const ::testing::TestParamInfo<Fault>& info) { return faultName(info.param); }

INSTANTIATE_TEST_SUITE_P(Faults, DetectFileFault,
                         ::testing::Values(Fault::ReadOnlyFolder, Fault::FileSizeLimit,
                                           Fault::FullDisk),
                         caseName);

// Known fault: a read-only detect file is replaced, since AtomicFile's
// rename needs only a writable folder.
INSTANTIATE_TEST_SUITE_P(KnownFaults, DetectFileFault, ::testing::Values(Fault::ReadOnlyFile),
                         caseName);

}  // namespace
}  // namespace faults
