#include "core/posixfile.h"
#include "testing/files.h"
#include "testing/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "core/flashfile.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::TempDir;

std::string write(const std::string& path, const std::string& bytes) {
  return testing_support::writeFile(path, bytes);
}

bool isRoot() { return ::geteuid() == 0; }

bool isOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesOnceWhateverPathItTakes) {
  TempDir dir;
  const std::string path = write(dir.file("f.bin"), "abc");
  int raw = -1;
  {
    FileDescriptor fd = openForReading(path);
    ASSERT_TRUE(fd.valid());
    raw = fd.get();
  }
  EXPECT_FALSE(isOpenDescriptor(raw)) << "not closed at the end of its scope";

  // A move hands the descriptor over: the source no longer closes it.
  FileDescriptor first = openForReading(path);
  raw = first.get();
  FileDescriptor second = std::move(first);
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(second.get(), raw);
  FileDescriptor third;
  third = std::move(second);
  EXPECT_TRUE(isOpenDescriptor(raw));
  EXPECT_EQ(third.close(), 0);
  EXPECT_FALSE(third.valid());
  EXPECT_FALSE(isOpenDescriptor(raw));

  // reset closes what it held; release gives up the ownership.
  FileDescriptor held = openForReading(path);
  const int old = held.get();
  held.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_NE(held.get(), old);
  EXPECT_FALSE(isOpenDescriptor(old));
  const int released = held.release();
  EXPECT_FALSE(held.valid());
  EXPECT_TRUE(isOpenDescriptor(released));
  ::close(released);
}

TEST(OpenForReading, EmptyPathIsMissing) {
  errno = 0;
  EXPECT_FALSE(openForReading("").valid());
  EXPECT_EQ(errno, ENOENT);
}

TEST(ExistFile, TrueOnlyForFilesThatCanBeRead) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool expected;
  } cases[] = {
      {write(dir.file("empty.bin"), ""), true},
      {write(dir.file("data.bin"), "abc"), true},
      {dir.file("missing.bin"), false},
      {dir.path(), false},
      {"", false},
      {fifo, false},  // and it must not wait for a writer
      {dir.file("missing/deeper.bin"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(existFile(c.path), c.expected) << c.path;
}

TEST(ExistFile, FalseWithoutTheRightToRead) {
  if (isRoot()) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const std::string path = write(dir.file("locked.bin"), "abc");
  fs::permissions(path, fs::perms::none);
  EXPECT_FALSE(existFile(path));
  EXPECT_FALSE(fileLength(path).has_value());
}

TEST(CheckReadableFile, SaysWhyAndNeverWaitsForAFifo) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string data = write(dir.file("data.bin"), "abc");
  ASSERT_EQ(::symlink(dir.file("gone.bin").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(data.c_str(), dir.file("link").c_str()), 0);
  struct Case {
    std::string path;
    std::optional<StatusCode> code;  // nullopt: readable
    std::string reason;
  } cases[] = {
      {data, std::nullopt, ""},
      {write(dir.file("empty.bin"), ""), std::nullopt, ""},
      {dir.file("link"), std::nullopt, ""},
      {dir.file("missing.bin"), StatusCode::NotFound, "No such file or directory"},
      {dir.file("missing/deeper.bin"), StatusCode::NotFound, "No such file or directory"},
      {dir.file("dangling"), StatusCode::NotFound, "No such file or directory"},
      {"", StatusCode::NotFound, "No such file or directory"},
      {dir.path(), StatusCode::Refused, "Is a directory"},
      {fifo, StatusCode::Refused, "not a regular file"},
      {"/dev/null", StatusCode::Refused, "not a regular file"},
      {data + "/x", StatusCode::Error, "Not a directory"},
  };
  // A check that waited for the FIFO's writer would hang: end it instead.
  ::alarm(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Status check = checkReadableFile(c.path);
    EXPECT_EQ(check.ok() ? std::nullopt : std::optional(check.code()), c.code);
    EXPECT_EQ(check.message(), c.reason);
    EXPECT_EQ(check.ok(), c.code == std::nullopt);
    EXPECT_EQ(unreadableReason(c.path), c.reason);
    EXPECT_EQ(existFile(c.path), c.code == std::nullopt);
  }
  ::alarm(0);
}

TEST(CheckReadableFile, NoRightToRead) {
  TempDir dir;
  const std::string path = write(dir.file("locked.bin"), "abc");
  fs::permissions(path, fs::perms::none);
  fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
  // Root reads every file: the check then runs as nobody.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (isRoot() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const Status check = checkReadableFile(path);
    ::_exit(!check.ok() && check.code() == StatusCode::Error &&
                    check.message() == "Permission denied"
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PathTaken, AnythingAtTheNameTakesIt) {
  TempDir dir;
  ASSERT_EQ(::symlink(dir.file("gone.bin").c_str(), dir.file("dangling").c_str()), 0);
  EXPECT_TRUE(pathTaken(write(dir.file("f.bin"), "")));
  EXPECT_TRUE(pathTaken(dir.path()));
  EXPECT_TRUE(pathTaken(dir.file("dangling")));
  EXPECT_FALSE(pathTaken(dir.file("free.bin")));
  // A name beneath a file cannot be created: it is not free either.
  EXPECT_TRUE(pathTaken(dir.file("f.bin") + "/x"));
}

TEST(ReadFailureReason, TheCauseOrThatItCannotBeRead) {
  TempDir dir;
  EXPECT_EQ(readFailureReason(dir.file("missing.bin")), "No such file or directory");
  EXPECT_EQ(readFailureReason(dir.path()), "Is a directory");
  // Readable again by the time the reason is asked for.
  EXPECT_EQ(readFailureReason(write(dir.file("back.bin"), "x")), "cannot be read");
}

TEST(ReadWholeFile, ReadsRegularFilesUpToTheLimit) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big(3 << 20, 'b');  // more than one piece of the reader
  struct Case {
    std::string path;
    uint64_t limit;
    std::string error;  // empty: the file's bytes come back
    std::string bytes;
  } cases[] = {
      {write(dir.file("small.bin"), std::string("a\0b", 3)), 100, "", std::string("a\0b", 3)},
      {write(dir.file("empty.bin"), ""), 100, "", ""},
      {write(dir.file("big.bin"), big), uint64_t{4} << 20, "", big},
      {write(dir.file("exact.bin"), "0123456789"), 10, "", "0123456789"},
      {dir.file("exact.bin"), 9, "the file is larger than 9 bytes", ""},
      {dir.file("big.bin"), uint64_t{2} << 20, "the file is larger than 2 MiB", ""},
      {dir.file("big.bin"), 1536 << 10, "the file is larger than 1536 KiB", ""},
      {dir.file("missing.bin"), 100, "No such file or directory", ""},
      {dir.path(), 100, "Is a directory", ""},
      {fifo, 100, "not a regular file", ""},  // and it must not wait for a writer
      {"/dev/zero", 100, "not a regular file", ""},
  };
  ::alarm(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    const Result<std::string> read = readWholeFile(c.path, c.limit);
    EXPECT_EQ(read.ok(), c.error.empty());
    EXPECT_EQ(read.status().message(), c.error);
    const std::string bytes = read ? *read : std::string();
    EXPECT_TRUE(bytes == c.bytes) << bytes.size() << " bytes";
  }
  ::alarm(0);
}

}  // namespace
}  // namespace core
