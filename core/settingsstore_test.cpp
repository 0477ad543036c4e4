#include "settingsstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace core {
namespace {

TEST(MemorySettingsStoreTest, ReadsWhatWasWrittenAndNothingElse) {
  MemorySettingsStore store;
  EXPECT_EQ(store.read("AutoScan"), std::nullopt);
  EXPECT_TRUE(store.write("AutoScan", "1"));
  EXPECT_TRUE(store.write("ErkennFile", ""));
  EXPECT_EQ(store.read("AutoScan"), "1");
  EXPECT_EQ(store.read("ErkennFile"), "");
  EXPECT_EQ(store.read("autoscan"), std::nullopt);
}

TEST(CheckStateFromTextTest, AcceptsOnlyTheThreeStates) {
  const std::pair<std::optional<std::string>, std::optional<int>> cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {" 2\t", 2},
      {"01", 1},
      {"3", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1.0", std::nullopt},
      {"1 1", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"x", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, state] : cases)
    EXPECT_EQ(checkStateFromText(text), state) << (text ? "\"" + *text + "\"" : "nothing");
}

// Every store of these tests lives in a temporary folder, never in the
// user's own configuration.
class UserSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
  }
  QString file() const { return dir_.filePath("Halvex/Sorvane.conf"); }
  QTemporaryDir dir_;
};

TEST_F(UserSettingsTest, ValuesSurviveIntoTheNextRun) {
  {
    auto store = openUserSettings("Halvex", "Sorvane");
    EXPECT_EQ(store->read("Backupfile"), std::nullopt);
    EXPECT_TRUE(store->write("Backupfile", "/home/u/ff, copy.bin"));
    EXPECT_TRUE(store->write("cright", "Sorvane  -  Version: 1.0.22"));
    EXPECT_TRUE(store->write("txtPausetime", "  1 "));
    EXPECT_TRUE(store->sync());
  }
  EXPECT_TRUE(QFile::exists(file()));
  auto next = openUserSettings("Halvex", "Sorvane");
  EXPECT_EQ(next->read("Backupfile"), "/home/u/ff, copy.bin");
  EXPECT_EQ(next->read("cright"), "Sorvane  -  Version: 1.0.22");
  EXPECT_EQ(next->read("txtPausetime"), "  1 ");
  EXPECT_EQ(next->read("SaveFile"), std::nullopt);
  EXPECT_EQ(openUserSettings("Mirovex", "Quendal")->read("Backupfile"), std::nullopt);
}

TEST_F(UserSettingsTest, ReadsAHandEditedListAsItsText) {
  QDir().mkpath(dir_.filePath("Halvex"));
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[General]\nBackupfile=/tmp/a, b.bin\nAutoScan=1\n");
  f.close();
  auto store = openUserSettings("Halvex", "Sorvane");
  EXPECT_EQ(store->read("Backupfile"), "/tmp/a, b.bin");
  EXPECT_EQ(checkStateFromText(store->read("AutoScan")), 1);
}

TEST_F(UserSettingsTest, WriteFailsWhereTheFileCannotBeCreated) {
  // A plain file where the organization's folder belongs.
  QFile blocker(dir_.filePath("Halvex"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto store = openUserSettings("Halvex", "Sorvane");
  EXPECT_FALSE(store->write("AutoScan", "1"));
  EXPECT_FALSE(store->sync());
}

}  // namespace
}  // namespace core
