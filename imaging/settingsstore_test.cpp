#include "imaging/settingsstore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <set>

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

// A damaged settings file must never be turned into a different damaged
// file: it is copied aside before anything is written over it.
class DamagedSettingsTest : public UserSettingsTest {
 protected:
  void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(dir_.filePath("Halvex"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  static QByteArray slurp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
  }
  std::set<QString> entries() const {
    const QStringList names =
        QDir(dir_.filePath("Halvex"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return {names.begin(), names.end()};
  }
  // Bytes that no parser makes sense of: every value, NULs and CRs included.
  static QByteArray garbage(int size) {
    QByteArray bytes(size, '\0');
    uint32_t x = 0x2545F491u;
    for (int i = 0; i < size; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      bytes[i] = static_cast<char>(x & 0xFF);
    }
    return bytes;
  }
  // Runs body in a child process that cannot write over read-only files
  // (root can), killed if it does not end within 20 seconds. Returns true
  // when the child reported success; its complaints go to stderr.
  bool inChildWithoutPrivileges(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(20);
      if (::geteuid() == 0) {
        const std::string top = dir_.path().toStdString();
        const std::string command = "chown -R 65534:65534 '" + top + "'";
        if (std::system(command.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
          std::fprintf(stderr, "cannot drop root's rights\n");
          ::_exit(3);
        }
      }
      ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(DamagedSettingsTest, DamagedFileGivesDefaultsAndIsCopiedAsideBeforeTheFirstWrite) {
  QByteArray hugeLine(10 * 1024 * 1024, 'x');
  hugeLine += "\n[General]\nShowStatus=0\n";
  QByteArray oversized = "[General]\nBackupfile=";
  oversized += QByteArray(17 * 1024 * 1024, 'y');
  oversized += "\nShowStatus=0\n";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"binary garbage", garbage(64 * 1024)},
      {"a 10 MiB line without '='", hugeLine},
      {"NUL bytes, as a crash can leave a file", QByteArray(4096, '\0')},
      {"a file of 17 MiB", oversized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(file());
    QFile::remove(file() + ".corrupt");
    put(file(), c.bytes);
    {
      auto store = openUserSettings("Halvex", "Sorvane");
      EXPECT_EQ(checkStateFromText(store->read("AutoScan")), std::nullopt);
      EXPECT_TRUE(store->sync());
    }
    // Reading and syncing without a write leave the file as it was.
    EXPECT_EQ(slurp(file()), c.bytes);
    EXPECT_FALSE(QFile::exists(file() + ".corrupt"));

    {
      auto store = openUserSettings("Halvex", "Sorvane");
      EXPECT_TRUE(store->write("AutoScan", "1"));
      EXPECT_TRUE(store->write("ErkennFile", "/home/u/erkennfile.txt"));
      EXPECT_TRUE(store->sync());
    }
    EXPECT_EQ(slurp(file() + ".corrupt"), c.bytes);
    EXPECT_EQ(entries(), (std::set<QString>{"Sorvane.conf", "Sorvane.conf.corrupt"}));
    QSettings reread(file(), QSettings::IniFormat);
    EXPECT_EQ(reread.status(), QSettings::NoError);
    auto next = openUserSettings("Halvex", "Sorvane");
    EXPECT_EQ(next->read("AutoScan"), "1");
    EXPECT_EQ(next->read("ErkennFile"), "/home/u/erkennfile.txt");
  }
}

TEST_F(DamagedSettingsTest, ValuesReadFromADamagedFileSurviveItsRepair) {
  put(file(), "[General]\nBackupfile=/home/u/ff.bin\nthis line has no equals sign\nAutoScan=2\n");
  {
    auto store = openUserSettings("Halvex", "Sorvane");
    EXPECT_EQ(store->read("Backupfile"), "/home/u/ff.bin");
    EXPECT_TRUE(store->write("SaveFile", "/home/u/new.bin"));
  }
  auto next = openUserSettings("Halvex", "Sorvane");
  EXPECT_EQ(next->read("Backupfile"), "/home/u/ff.bin");
  EXPECT_EQ(checkStateFromText(next->read("AutoScan")), 2);
  EXPECT_EQ(next->read("SaveFile"), "/home/u/new.bin");
}

TEST_F(DamagedSettingsTest, RepairedFileKeepsItsModeAndNoScratchFileStays) {
  put(file(), "[General]\nno equals sign\nAutoScan=2\n");
  ASSERT_EQ(::chmod(file().toStdString().c_str(), 0640), 0);
  EXPECT_TRUE(openUserSettings("Halvex", "Sorvane")->write("SaveFile", "/home/u/new.bin"));
  struct stat st {};
  ASSERT_EQ(::stat(file().toStdString().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), (std::set<QString>{"Sorvane.conf", "Sorvane.conf.corrupt"}));
  EXPECT_EQ(openUserSettings("Halvex", "Sorvane")->read("SaveFile"), "/home/u/new.bin");
}

TEST_F(DamagedSettingsTest, AnEarlierCopyIsNotOverwrittenByALaterOne) {
  const QByteArray first = "[first\n";
  const QByteArray second = garbage(300);
  put(file(), first);
  EXPECT_TRUE(openUserSettings("Halvex", "Sorvane")->write("AutoScan", "1"));
  put(file(), second);
  EXPECT_TRUE(openUserSettings("Halvex", "Sorvane")->write("AutoScan", "0"));
  EXPECT_EQ(slurp(file() + ".corrupt"), first);
  EXPECT_EQ(slurp(file() + ".corrupt.2"), second);
  EXPECT_EQ(openUserSettings("Halvex", "Sorvane")->read("AutoScan"), "0");
}

TEST_F(DamagedSettingsTest, LinkedFileStaysALink) {
  const QString real = dir_.filePath("Halvex/dotfiles.conf");
  const QByteArray damaged = "[General]\nno equals sign\n";
  put(real, damaged);
  ASSERT_TRUE(QFile::link(real, file()));
  EXPECT_TRUE(openUserSettings("Halvex", "Sorvane")->write("AutoScan", "1"));
  EXPECT_EQ(QFileInfo(file()).symLinkTarget(), real);
  EXPECT_EQ(slurp(real + ".corrupt"), damaged);
  EXPECT_EQ(openUserSettings("Halvex", "Sorvane")->read("AutoScan"), "1");
}

TEST_F(DamagedSettingsTest, EmptyFileGivesDefaultsAndNeedsNoCopy) {
  put(file(), QByteArray());
  auto store = openUserSettings("Halvex", "Sorvane");
  EXPECT_EQ(store->read("Backupfile"), std::nullopt);
  EXPECT_EQ(store->read("AutoScan"), std::nullopt);
  EXPECT_TRUE(store->write("AutoScan", "1"));
  EXPECT_TRUE(store->sync());
  EXPECT_EQ(entries(), std::set<QString>{"Sorvane.conf"});
  EXPECT_EQ(openUserSettings("Halvex", "Sorvane")->read("AutoScan"), "1");
}

TEST_F(DamagedSettingsTest, FifoInPlaceOfTheFileNeitherHangsNorIsReplaced) {
  QDir().mkpath(dir_.filePath("Halvex"));
  const std::string fifo = file().toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // In a child: a read that waits for a writer would hang the test run.
  EXPECT_TRUE(inChildWithoutPrivileges([&] {
    auto store = openUserSettings("Halvex", "Sorvane");
    const bool ok =
        store->read("AutoScan") == std::nullopt && !store->write("AutoScan", "1") && !store->sync();
    if (!ok) std::fprintf(stderr, "the store used a FIFO as its file\n");
    return ok;
  }));
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(), std::set<QString>{"Sorvane.conf"});
}

TEST_F(DamagedSettingsTest, UnwritableFileOrFolderKeepsItsBytes) {
  const QByteArray clean = "[General]\nAutoScan=1\n";
  const QByteArray damaged = "[General\nAutoScan=1\n";
  const struct {
    const char* name;
    QByteArray bytes;
    bool readOnlyFolder;
  } cases[] = {
      {"read-only clean file", clean, false},
      {"read-only damaged file", damaged, false},
      {"damaged file in a read-only folder", damaged, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir_.filePath("Halvex").toStdString().c_str(), 0755);
    QFile::remove(file());
    put(file(), c.bytes);
    const std::string path = file().toStdString();
    const std::string folder = dir_.filePath("Halvex").toStdString();
    EXPECT_TRUE(inChildWithoutPrivileges([&] {
      if (c.readOnlyFolder ? ::chmod(folder.c_str(), 0555) : ::chmod(path.c_str(), 0444))
        return false;
      auto store = openUserSettings("Halvex", "Sorvane");
      const bool wrote = store->write("AutoScan", "0");
      const bool synced = store->sync();
      if (wrote || synced) std::fprintf(stderr, "a write was reported as done\n");
      return !wrote && !synced;
    }));
    EXPECT_EQ(slurp(file()), c.bytes);
    EXPECT_EQ(entries(), std::set<QString>{"Sorvane.conf"});
  }
}

}  // namespace
}  // namespace core
