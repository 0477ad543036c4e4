/*
 * Exercises the atomic file writer on real files, in a fresh folder under /tmp for each test. The
 * fixture's helpers put files in place, read them back and list the folder, so that a test can
 * check the target's bytes, its mode and whether a temporary file was left behind. Two conditions,
 * a file size limit and an unprivileged user, are set up in a forked child so that they cannot
 * affect later tests. Such a child reports through its exit status, and the parent then inspects
 * the folder.
 */
#include "core/atomicfile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>

namespace core {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X in place, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/atomicfile_test.XXXXXX";
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty dir_.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // One test takes the folder's write permission away. It has to come back first, or rm could not
  // unlink the entries when not run as root.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    (void)std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Names in the folder: a leftover temporary file shows up here.
  std::set<std::string> entries() const {
    // A set is sorted, so comparisons do not depend on the order in which readdir returns the
    // names.
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file; entries()
  // tells the two apart.
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the caller goes on.
  static void put(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Follows links. The mask drops the file type and keeps the permission, set-id and sticky bits.
  static mode_t modeOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  // Bytes that differ from one 64 KiB piece to the next.
  static std::string pattern(size_t size) {
    std::string s(size, '\0');
    // i * 7 alone repeats every 256 bytes, so all 64 KiB pieces would be equal. Adding i / 65536
    // shifts each one: byte 0 is 0 and byte 65536 is 1, so a repeated or swapped piece shows up in
    // a comparison.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
    return s;
  }
  std::string dir_;
};

TEST_F(AtomicFileTest, NewFileGetsBytesAndDefaultMode) {
  // A new file asks for 0666, and a mask of 027 leaves 0640. The old mask is put back before the
  // first ASSERT, so a failure cannot carry this one into other tests.
  const mode_t old = ::umask(027);
  // Three full 64 KiB pieces and a last one of five bytes, so both the loop over pieces and its
  // short end are used.
  const std::string data = pattern(3 * 65536 + 5);
  const Status s = writeFileAtomically(path("new.bin"), data);
  ::umask(old);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(slurp(path("new.bin")), data);
  EXPECT_EQ(modeOf(path("new.bin")), 0640u);
  EXPECT_EQ(entries(), std::set<std::string>{"new.bin"});
  // An empty file is a file too.
  ASSERT_TRUE(writeFileAtomically(path("new.bin"), "").ok());
  EXPECT_EQ(slurp(path("new.bin")), "");
}

TEST_F(AtomicFileTest, ReplacingKeepsModeAndLinks) {
  put(path("real.txt"), "old contents, longer than the new");
  // With the common mask of 022 a new file would get 0644, so finding 0604 afterwards shows that
  // the mode was taken from the replaced file.
  ASSERT_EQ(::chmod(path("real.txt").c_str(), 0604), 0);
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);

  ASSERT_TRUE(writeFileAtomically(path("link.txt"), "new").ok());
  EXPECT_EQ(slurp(path("real.txt")), "new");
  EXPECT_EQ(modeOf(path("real.txt")), 0604u);
  // lstat looks at the link itself; stat would follow it and could not show that the link had been
  // replaced by a plain file.
  struct stat st {};
  ASSERT_EQ(::lstat(path("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries(), (std::set<std::string>{"link.txt", "real.txt"}));
}

TEST_F(AtomicFileTest, UncommittedWriteLeavesTargetAlone) {
  put(path("t.txt"), "keep");
  {
    // The block ends without a commit, so the destructor alone has to remove the temporary file.
    AtomicFile f(path("t.txt"));
    ASSERT_TRUE(f.open().ok());
    // rfind with position 0 matches only at the start. The temporary file is thus beside the
    // target, named with a dot, the target's name and another dot before its suffix.
    EXPECT_EQ(f.temporaryPath().rfind(path(".t.txt.")), 0u) << f.temporaryPath();
    ASSERT_TRUE(f.write("replacement").ok());
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(slurp(path("t.txt")), "keep");
  }
  EXPECT_EQ(slurp(path("t.txt")), "keep");
  EXPECT_EQ(entries(), std::set<std::string>{"t.txt"});

  AtomicFile f(path("t.txt"));
  ASSERT_TRUE(f.open().ok());
  ASSERT_TRUE(f.write("x").ok());
  f.cancel();
  // After cancel() the object must stay unusable: a commit that succeeded here would report a save
  // that never happened.
  EXPECT_FALSE(f.commit().ok());
  EXPECT_FALSE(f.write("y").ok());
  EXPECT_EQ(slurp(path("t.txt")), "keep");
  EXPECT_EQ(entries(), std::set<std::string>{"t.txt"});
}

TEST_F(AtomicFileTest, WriteAtAndCommit) {
  AtomicFile f(path("w.bin"));
  // This failure does not stick, unlike one after open(): the same object opens and writes
  // normally below.
  EXPECT_FALSE(f.write("early").ok());  // not open yet
  ASSERT_TRUE(f.open().ok());
  ASSERT_TRUE(f.write("abcdef").ok());
  const uint8_t xy[] = {'X', 'Y'};
  ASSERT_TRUE(f.writeAt(1, xy).ok());
  ASSERT_TRUE(f.writeAt(8, xy).ok());
  // As a signed 64-bit offset this value would be -1, and writeChecked takes a negative offset as
  // an append, so it has to be refused beforehand.
  EXPECT_FALSE(f.writeAt(UINT64_MAX, xy).ok());
  // The failure sticks: nothing of this file can reach the target any more.
  EXPECT_FALSE(f.write("more").ok());
  EXPECT_FALSE(f.commit().ok());
  // The target never existed, so after the failure the folder must be empty.
  EXPECT_EQ(entries(), std::set<std::string>{});

  AtomicFile g(path("w.bin"));
  ASSERT_TRUE(g.open().ok());
  ASSERT_TRUE(g.write("abcdef").ok());
  ASSERT_TRUE(g.writeAt(1, xy).ok());
  ASSERT_TRUE(g.writeAt(8, xy).ok());
  ASSERT_TRUE(g.commit().ok());
  // "XY" at 1 replaces "bc". "XY" at 8 starts two bytes past the end of the six, and the gap reads
  // as zeros. The explicit length of 10 is needed because the literal contains zero bytes.
  EXPECT_EQ(slurp(path("w.bin")), std::string("aXYdef\0\0XY", 10));
  EXPECT_EQ(entries(), std::set<std::string>{"w.bin"});
}

TEST_F(AtomicFileTest, ErrorsNameTheCause) {
  Status s = writeFileAtomically(path("none/x.txt"), "x");
  EXPECT_NE(s.message().find("No such file or directory"), std::string::npos) << s.message();
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
  s = writeFileAtomically(path("sub"), "x");
  EXPECT_NE(s.message().find("Is a directory"), std::string::npos) << s.message();
  s = writeFileAtomically("", "x");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(entries(), std::set<std::string>{"sub"});
}

TEST_F(AtomicFileTest, ReadOnlyFolderRefusesAndKeepsTarget) {
  // Root could create the temporary file in spite of mode 0500, and the expected refusal would not
  // occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  put(path("t.txt"), "keep");
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  const Status s = writeFileAtomically(path("t.txt"), "new");
  EXPECT_NE(s.message().find("Permission denied"), std::string::npos) << s.message();
  EXPECT_EQ(slurp(path("t.txt")), "keep");
  EXPECT_EQ(entries(), std::set<std::string>{"t.txt"});
}

// Runs body in a child whose files may grow to limit bytes, so that a write
// fails part way as on a full disk. body returns 0 when its checks passed.
int withFileSizeLimit(rlim_t limit, int (*body)(const std::string&), const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Because SIGXFSZ is ignored, a write beyond the limit returns EFBIG ("File too large")
    // instead of killing the child.
    const rlimit rl{limit, limit};
    // 90 lies outside the codes that the body returns. _exit leaves without running exit handlers
    // or flushing stdio buffers copied from the parent.
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(90);
    ::_exit(body(dir));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 100 plus its number, for example 111 for signal 11, which
  // cannot be mistaken for a failed check.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(AtomicFileTest, FailingWritePartWayLeavesTargetAndNoTemporary) {
  const std::string old = pattern(1000);
  put(path("t.bin"), old);
  put(path("src.bin"), pattern(300000));
  // At 64 KiB a piece, three pieces (196608 bytes) fit below 200000 and the fourth crosses it, so
  // the failure comes when much of the data is already written. The lambda captures nothing
  // because it must convert to a plain function pointer, and each check has its own return code
  // since gtest failures in the child would not reach the parent.
  const int rc = withFileSizeLimit(
      200000,
      [](const std::string& dir) {
        const std::string target = dir + "/t.bin";
        const Status whole = writeFileAtomically(target, std::string(500000, 'x'));
        if (whole.ok() || whole.message().find("File too large") == std::string::npos) return 1;
        AtomicFile f(target);
        if (!f.open().ok()) return 2;
        const std::string temp = f.temporaryPath();
        const Status first = f.write(std::string(300000, 'y'));
        if (first.ok()) return 3;
        if (::access(temp.c_str(), F_OK) == 0) return 4;  // dropped at once
        if (f.write("z").message() != first.message()) return 5;
        if (f.commit().message() != first.message()) return 6;
        // The limit restricts growing files, not reading them, so the 300000-byte source can still
        // be read and the error has to name the target.
        const Status patched = patchCopyAtomically(dir + "/src.bin", target, {});
        if (patched.ok() || patched.message().find(target) == std::string::npos) return 7;
        return 0;
      },
      dir_);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(slurp(path("t.bin")), old);
  EXPECT_EQ(entries(), (std::set<std::string>{"src.bin", "t.bin"}));
}

TEST_F(AtomicFileTest, PatchCopyAppliesPiecesInOrder) {
  const std::string source = pattern(200000);
  put(path("src.bin"), source);
  ASSERT_EQ(::chmod(path("src.bin").c_str(), 0444), 0);
  // "xy" at 12 overlaps the end of "ABCD" at 10 and gives "ABxy". "END" starts three bytes past
  // the end at 200000, so three zeros fill the gap. The empty piece changes nothing.
  const std::vector<PatchPiece> pieces = {
      {10, "ABCD"}, {12, "xy"}, {70000, "mid"}, {200003, "END"}, {0, ""}};
  ASSERT_TRUE(patchCopyAtomically(path("src.bin"), path("out.bin"), pieces).ok());
  std::string expected = source;
  expected.replace(10, 4, "ABxy");
  expected.replace(70000, 3, "mid");
  expected += std::string(3, '\0') + "END";
  EXPECT_EQ(slurp(path("out.bin")), expected);
  EXPECT_EQ(slurp(path("src.bin")), source);

  // Onto itself: the whole file is replaced, its mode kept.
  ASSERT_EQ(::chmod(path("src.bin").c_str(), 0640), 0);
  // The source is now the target as well, and a read-only target is refused, hence the change from
  // 0444 to 0640 above.
  ASSERT_TRUE(patchCopyAtomically(path("src.bin"), path("src.bin"), pieces).ok());
  EXPECT_EQ(slurp(path("src.bin")), expected);
  EXPECT_EQ(modeOf(path("src.bin")), 0640u);
  EXPECT_EQ(entries(), (std::set<std::string>{"out.bin", "src.bin"}));
}

TEST_F(AtomicFileTest, PatchCopyNamesAMissingSource) {
  const Status s = patchCopyAtomically(path("gone.bin"), path("out.bin"), {{0, "A"}});
  EXPECT_NE(s.message().find(path("gone.bin")), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("No such file or directory"), std::string::npos) << s.message();
  const Status d = patchCopyAtomically(dir_, path("out.bin"), {});
  EXPECT_NE(d.message().find("Is a directory"), std::string::npos) << d.message();
  EXPECT_EQ(entries(), std::set<std::string>{});
}

TEST_F(AtomicFileTest, CopyStreamsARegularFileAndRefusesAnythingElse) {
  const std::string source = pattern(3 * 65536 + 11);
  put(path("src.bin"), source);
  put(path("out.bin"), "old");
  ASSERT_EQ(::chmod(path("out.bin").c_str(), 0640), 0);
  ASSERT_TRUE(copyFileAtomically(path("src.bin"), path("out.bin")).ok());
  EXPECT_EQ(slurp(path("out.bin")), source);
  EXPECT_EQ(slurp(path("src.bin")), source);
  EXPECT_EQ(modeOf(path("out.bin")), 0640u);

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {path("gone.bin"), "cannot read '" + path("gone.bin") + "': No such file or directory"},
      {dir_, "cannot read '" + dir_ + "': Is a directory"},
      // Refused at once: a copy that waited for the FIFO's writer would hang.
      {path("fifo"), "cannot read '" + path("fifo") + "': not a regular file"},
  };
  ::alarm(20);
  // Should a copy block on the FIFO, SIGALRM ends the process after 20 seconds, so a hang becomes
  // a failure.
  for (const Case& c : cases) {
    const Status s = copyFileAtomically(c.source, path("out.bin"));
    EXPECT_EQ(s.message(), c.error);
    // Each refused copy must leave the bytes of the earlier successful one.
    EXPECT_EQ(slurp(path("out.bin")), source) << c.source;
  }
  ::alarm(0);
  EXPECT_EQ(entries(), (std::set<std::string>{"fifo", "out.bin", "src.bin"}));
}

// Sets a file's times (a link's own) to seconds ago.
void age(const std::string& p, time_t seconds) {
  const timespec then{std::time(nullptr) - seconds, 0};
  const timespec times[2] = {then, then};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST_F(AtomicFileTest, SaveRemovesOnlyStaleTemporariesOfItsOwnTarget) {
  put(path("real.txt"), "old");
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  // The ages of 3605 and 3540 seconds lie on either side of one hour. The younger one has a minute
  // to spare, so that a slow run does not push it over.
  const struct {
    const char* name;
    time_t age;
    bool stays;
  } cases[] = {
      {".real.txt.aZ09xq", 2 * 3600, false},  // left by a killed save
      {".real.txt.Qw3rty", 3600 + 5, false},
      {".real.txt.Fresh1", 60, true},  // perhaps a save running now
      {".real.txt.Early1", 3600 - 60, true},
      {".real.txt.abc12", 2 * 3600, true},    // five characters
      {".real.txt.abc1234", 2 * 3600, true},  // seven
      {".real.txt.ab-d12", 2 * 3600, true},   // no mkstemp character
      {"real.txt.aZ09xq", 2 * 3600, true},    // no leading dot
      {".other.txt.aZ09xq", 2 * 3600, true},  // another target's
      {".link.txt.aZ09xq", 2 * 3600, true},   // the link is not what is replaced
      {".real.txtXaZ09xq", 2 * 3600, true},
  };
  for (const auto& c : cases) {
    put(path(c.name), "leftover");
    // The age is set after the bytes are written, since writing sets the modification time to now.
    age(path(c.name), c.age);
  }
  // Of the right name, but no regular file: kept.
  ASSERT_EQ(::mkdir(path(".real.txt.Dir123").c_str(), 0700), 0);
  age(path(".real.txt.Dir123"), 2 * 3600);
  ASSERT_EQ(::symlink("real.txt", path(".real.txt.Lnk123").c_str()), 0);
  age(path(".real.txt.Lnk123"), 2 * 3600);

  // Saving through the link replaces real.txt, so leftovers are matched against that name and not
  // against link.txt.
  ASSERT_TRUE(writeFileAtomically(path("link.txt"), "new").ok());
  EXPECT_EQ(slurp(path("real.txt")), "new");
  std::set<std::string> expected = {"real.txt", "link.txt", ".real.txt.Dir123", ".real.txt.Lnk123"};
  for (const auto& c : cases) {
    if (c.stays) expected.insert(c.name);
  }
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(slurp(path(".real.txt.Fresh1")), "leftover");
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// A read-only file in a writable folder: replacing it by rename would need only
// the folder's rights, but the file's own right decides. Root may write any
// file, so the check runs as an unprivileged user in a child.
TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplaced) {
  put(path("t.bin"), "keep");
  ASSERT_EQ(::chmod(path("t.bin").c_str(), 0444), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0) {
      // The order matters: once setuid has given up root, neither the folder's owner nor the group
      // could be changed. The folder goes to the new user so that it permits a rename, while t.bin
      // stays root's with mode 0444 and only its own bits can cause the refusal.
      if (::chown(dir_.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(90);
    }
    const Status whole = writeFileAtomically(path("t.bin"), "new");
    if (whole.ok() || whole.message().find("Permission denied") == std::string::npos) ::_exit(1);
    if (patchCopyAtomically(path("t.bin"), path("t.bin"), {{0, "X"}}).ok()) ::_exit(2);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status to read, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(path("t.bin")), "keep");
  EXPECT_EQ(entries(), std::set<std::string>{"t.bin"});
}

}  // namespace
}  // namespace core
