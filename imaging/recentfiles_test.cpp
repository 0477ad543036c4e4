#include "imaging/recentfiles.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace core {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFiles, NewestFirstEachOnceAtMostEight) {
  RecentFiles recent(kRecentFullflashKey);
  EXPECT_FALSE(recent.changed());
  recent.add("/a");
  recent.add("/b");
  recent.add("");  // not kept
  EXPECT_EQ(recent.paths(), (Paths{"/b", "/a"}));
  recent.add("/a");  // to the front, not twice
  EXPECT_EQ(recent.paths(), (Paths{"/a", "/b"}));
  EXPECT_TRUE(recent.changed());
  for (int i = 1; i <= 9; ++i) recent.add("/f" + std::to_string(i));
  EXPECT_EQ(recent.paths(), (Paths{"/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3", "/f2"}));
}

TEST(RecentFiles, WrittenUnderNamesOfTheirOwnAndReadBack) {
  MemorySettingsStore store;
  store.values = {{"Backupfile", "/x.bin"}, {"ErkennFile", "/y.txt"}};
  RecentFiles flashes(kRecentFullflashKey);
  RecentFiles detects(kRecentDetectFileKey);
  flashes.add("/one.bin");
  flashes.add("/two.bin");
  detects.add("/d.txt");
  ASSERT_TRUE(flashes.write(store));
  ASSERT_TRUE(detects.write(store));
  EXPECT_FALSE(flashes.changed());
  EXPECT_EQ(store.values["RecentFullflash1"], "/two.bin");
  EXPECT_EQ(store.values["RecentFullflash2"], "/one.bin");
  EXPECT_EQ(store.values["RecentFullflash3"], "");
  EXPECT_EQ(store.values["RecentDetectFile1"], "/d.txt");
  EXPECT_EQ(store.values["Backupfile"], "/x.bin");  // the other values stay
  EXPECT_EQ(store.values["ErkennFile"], "/y.txt");
  EXPECT_EQ(store.values.size(), 2u + 2u * kRecentFilesKept);

  // A shorter list empties the places it left.
  RecentFiles shorter(kRecentFullflashKey);
  shorter.add("/only.bin");
  ASSERT_TRUE(shorter.write(store));
  RecentFiles read(kRecentFullflashKey);
  read.read(store);
  EXPECT_EQ(read.paths(), (Paths{"/only.bin"}));
  EXPECT_FALSE(read.changed());

  // Values edited by hand: gaps and repeats are passed over.
  store.values["RecentFullflash1"] = "/a";
  store.values["RecentFullflash3"] = "/b";
  store.values["RecentFullflash5"] = "/a";
  read.read(store);
  EXPECT_EQ(read.paths(), (Paths{"/a", "/b"}));
}

TEST(RecentFiles, SurviveARestartOfTheUsersStore) {
  // In a temporary folder, never the user's own configuration.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  const Paths paths = {"/home/u/ff, copy 2.bin", "/home/u/ff=1.bin"};
  {
    auto store = openUserSettings("Halvex", "Sorvane");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write("Backupfile", paths[0]));
    RecentFiles recent(kRecentFullflashKey);
    recent.add(paths[1]);
    recent.add(paths[0]);
    ASSERT_TRUE(recent.write(*store));
    ASSERT_TRUE(store->sync());
  }
  auto next = openUserSettings("Halvex", "Sorvane");
  RecentFiles recent(kRecentFullflashKey);
  recent.read(*next);
  EXPECT_EQ(recent.paths(), paths);
  EXPECT_EQ(next->read("Backupfile"), paths[0]);
}

}  // namespace
}  // namespace core
