#include "core/flashfile.h"
#include "testing/files.h"
#include "testing/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/mathconv.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::TempDir;

std::string write(const std::string& path, const std::string& bytes) {
  return testing_support::writeFile(path, bytes);
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool isRoot() { return ::geteuid() == 0; }

TEST(SameFile, ByIdentityOrByName) {
  TempDir dir;
  const std::string flash = write(dir.file("Flash.bin"), "abc");
  const std::string other = write(dir.file("other.bin"), "abc");
  ASSERT_EQ(::symlink(flash.c_str(), dir.file("link.bin").c_str()), 0);
  ASSERT_EQ(::link(flash.c_str(), dir.file("hard.bin").c_str()), 0);
  fs::create_directory(dir.file("sub"));
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {flash, flash, true},
      {flash, dir.path() + "/./Flash.bin", true},
      {flash, dir.file("sub") + "/../Flash.bin", true},
      {flash, dir.file("link.bin"), true},
      {dir.file("hard.bin"), flash, true},
      {flash, dir.file("FLASH.BIN"), true},  // the save rule ignores letter case
      {dir.file("new.bin"), dir.file("NEW.bin"), true},
      {flash, other, false},  // equal bytes are not the same file
      {flash, dir.file("new.bin"), false},
      {flash, dir.path(), false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(sameFile(c.a, c.b), c.same);
    EXPECT_EQ(sameFile(c.b, c.a), c.same);
  }
  // A relative name: the same file seen from the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_TRUE(sameFile("./Flash.bin", flash));
  EXPECT_FALSE(sameFile("other.bin", flash));
  fs::current_path(before);
}

TEST(FileLength, OfRegularFilesOnly) {
  TempDir dir;
  EXPECT_EQ(fileLength(write(dir.file("a.bin"), std::string(12345, 'x'))), 12345u);
  EXPECT_EQ(fileLength(write(dir.file("b.bin"), "")), 0u);
  EXPECT_FALSE(fileLength(dir.file("missing.bin")).has_value());
  EXPECT_FALSE(fileLength(dir.path()).has_value());
}

TEST(MappedFile, MapsTheWholeFileReadOnly) {
  TempDir dir;
  const std::string bytes = std::string("\x00\xFF", 2) + std::string(70000, 'q') + "end";
  MappedFile file;
  ASSERT_TRUE(file.open(write(dir.file("a.bin"), bytes)).ok());
  ASSERT_TRUE(file.isOpen());
  ASSERT_EQ(file.size(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), bytes.size()), bytes);

  MappedFile moved(std::move(file));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(moved.bytes().size(), bytes.size());
  MappedFile assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.bytes().back(), 'd');

  // Reopening replaces the old mapping.
  ASSERT_TRUE(assigned.open(write(dir.file("b.bin"), "xy")).ok());
  EXPECT_EQ(assigned.size(), 2u);
}

TEST(MappedFile, EmptyFileAndErrors) {
  TempDir dir;
  MappedFile empty;
  ASSERT_TRUE(empty.open(write(dir.file("empty.bin"), "")).ok());
  EXPECT_TRUE(empty.isOpen());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.bytes().empty());

  MappedFile file;
  const Status missing = file.open(dir.file("missing.bin"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "No such file or directory");
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.open(dir.path()).message(), "Is a directory");
  EXPECT_EQ(file.open("").message(), "No such file or directory");
}

// Cuts the file to length from another thread, as another program would,
// and waits until that is done: the cut lies at a known point of the reading.
void cutFromAnotherThread(const std::string& path, off_t length) {
  std::thread([&] { EXPECT_EQ(::truncate(path.c_str(), length), 0); }).join();
}

uint8_t readByte(const MappedFile& file, size_t at) {
  return *static_cast<const volatile uint8_t*>(file.data() + at);
}

TEST(MappedFile, FileCutShortWhileMappedReadsZerosAndIsReported) {
  TempDir dir;
  const std::string path = write(dir.file("flash.bin"), std::string(1 << 20, '\x5A'));
  const std::string other = write(dir.file("other.bin"), std::string(1 << 20, '\x33'));
  MappedFile file, untouched;
  ASSERT_TRUE(file.open(path).ok());
  ASSERT_TRUE(untouched.open(other).ok());
  EXPECT_EQ(readByte(file, 0), 0x5A);
  EXPECT_FALSE(file.cutShort());
  EXPECT_TRUE(file.checkUnchanged().ok());

  cutFromAnotherThread(path, 8192);
  // Past the new end: no SIGBUS, a zero, and the file counts as changed.
  EXPECT_EQ(readByte(file, 512 * 1024), 0);
  EXPECT_EQ(readByte(file, (1 << 20) - 1), 0);
  EXPECT_TRUE(file.cutShort());
  const Status changed = file.checkUnchanged();
  EXPECT_FALSE(changed.ok());
  EXPECT_EQ(changed.message(), "the file " + path + " has changed (cut short) while it was read");

  // The other mapping is not disturbed.
  EXPECT_EQ(readByte(untouched, (1 << 20) - 1), 0x33);
  EXPECT_FALSE(untouched.cutShort());
  EXPECT_TRUE(untouched.checkUnchanged().ok());

  // A new mapping of the shorter file is whole again; a moved one keeps its flag.
  MappedFile moved(std::move(file));
  EXPECT_TRUE(moved.cutShort());
  ASSERT_TRUE(moved.open(path).ok());
  EXPECT_EQ(moved.size(), 8192u);
  EXPECT_EQ(readByte(moved, 8191), 0x5A);
  EXPECT_FALSE(moved.cutShort());
  EXPECT_TRUE(moved.checkUnchanged().ok());
}

TEST(MappedFile, CutShortAfterTheReadingOrOtherwiseChangedIsReported) {
  TempDir dir;
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    const char* expected;
  } cases[] = {
      {"cut below what was read", [](const std::string& p) { cutFromAnotherThread(p, 10); },
       " has changed (cut short) while it was read"},
      {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; },
       " has changed while it was read"},
      {"rewritten in place",
       [](const std::string& p) {
         std::fstream(p, std::ios::in | std::ios::out | std::ios::binary).seekp(3) << "x";
         const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
         EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       },
       " has changed while it was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(dir.file("flash.bin"), std::string(100, 'a'));
    MappedFile file;
    ASSERT_TRUE(file.open(path).ok());
    EXPECT_EQ(readByte(file, 99), 'a');
    c.change(path);
    EXPECT_FALSE(file.cutShort());
    EXPECT_EQ(file.checkUnchanged().message(), "the file " + path + c.expected);
  }
}

// Compiled with AddressSanitizer or ThreadSanitizer, its own handler takes
// the signals that are not ours, reports them and aborts: the process still
// ends.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EXPECT_DIES_OF_SIGBUS(statement) EXPECT_DEATH(statement, "")
#else
#define EXPECT_DIES_OF_SIGBUS(statement) \
  EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGBUS), "")
#endif

TEST(MappedFileDeathTest, BusErrorsOutsideTheMappingsStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::string guarded = write(dir.file("guarded.bin"), std::string(1 << 16, 'g'));
  const std::string plain = write(dir.file("plain.bin"), std::string(1 << 16, 'p'));
  // A plain mapping of a file cut short: the guard of another mapping must not
  // hide the fault.
  EXPECT_DIES_OF_SIGBUS({
    MappedFile file;
    if (!file.open(guarded).ok()) std::_Exit(3);
    const int fd = ::open(plain.c_str(), O_RDONLY);
    void* mapped = ::mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED || ::ftruncate(::open(plain.c_str(), O_RDWR), 0) != 0) std::_Exit(4);
    std::printf("%d\n", *(static_cast<const volatile char*>(mapped) + 40000));
    std::_Exit(0);
  });
  // A SIGBUS sent by another process.
  EXPECT_DIES_OF_SIGBUS({
    MappedFile file;
    if (!file.open(guarded).ok()) std::_Exit(3);
    ::kill(::getpid(), SIGBUS);
    std::_Exit(0);
  });
}

// The routine that once wrote picture bytes into the fullflash in place;
// every save is now a whole copy (atomicfile.h), and the routine stays here as
// the model of the byte rule that the tests below hold it to.
enum class WriteHexResult { Written, NotOpened, Failed };

// Writes the bytes of the hex string (pairs by HexToLong's rule, an odd last
// digit as a byte of its own value) into the existing file at the 0-based
// position, which on return is just past the last byte written. NotOpened:
// the file cannot be opened for reading, nothing written. Failed: the write
// failed part way; *error names the cause. The file is changed in place.

WriteHexResult WriteHexAt(const std::string& hex, const std::string& path, int32_t& position,
                          std::string* error = nullptr) {
  auto fail = [error](int code) {
    if (error != nullptr) *error = errnoText(code);
    return WriteHexResult::Failed;
  };
  if (!existFile(path)) return WriteHexResult::NotOpened;
  if (position < 0) return fail(EINVAL);

  // Pairs of digits become bytes; a lone last digit is a byte of its own value.
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(hexPairToByte(hex[i], hex[i + 1]));
  if (hex.size() % 2 == 1) bytes.push_back(hexDigitValue(hex.back()));
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - position)) {
    return fail(EFBIG);
  }

  int raw;
  do {
    raw = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  } while (raw < 0 && errno == EINTR);
  FileDescriptor fd(raw);
  if (!fd.valid()) return fail(errno);

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(position) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      position += static_cast<int32_t>(done);
      return fail(code);
    }
    if (n == 0) {
      position += static_cast<int32_t>(done);
      return fail(EIO);
    }
    done += static_cast<size_t>(n);
  }
  position += static_cast<int32_t>(done);
  // Delayed write errors (a full disk over NFS) surface at close.
  if (const int code = fd.close(); code != 0) return fail(code);
  return WriteHexResult::Written;
}

TEST(WriteHexAt, WritesInPlaceAndAdvancesThePosition) {
  struct Case {
    const char* name;
    std::string hex;
    int32_t position;
    std::string expected;  // the file afterwards; it starts as "abcdef"
    int32_t positionAfter;
  } cases[] = {
      {"two bytes at 0", "00FF", 0, std::string("\x00\xFF", 2) + "cdef", 2},
      {"inside keeps the length", "4142", 2, "abABef", 4},
      {"empty writes nothing", "", 3, "abcdef", 3},
      {"odd last digit is its own byte", "41A", 1, "aA\ndef", 3},
      {"lower case and non-digits", "6aG1", 4, std::string("abcdj\x01", 6), 6},
      {"at the end lengthens", "7A7A", 6, "abcdefzz", 8},
      {"past the end leaves a gap of zeros", "31", 8, std::string("abcdef\0\0\x31", 9), 9},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = write(dir.file("f.bin"), "abcdef");
    int32_t position = c.position;
    std::string error;
    EXPECT_EQ(WriteHexAt(c.hex, path, position, &error), WriteHexResult::Written) << c.name;
    EXPECT_EQ(read(path), c.expected) << c.name;
    EXPECT_EQ(position, c.positionAfter) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST(WriteHexAt, NotOpenedCreatesNothing) {
  TempDir dir;
  int32_t position = 5;
  EXPECT_EQ(WriteHexAt("00", dir.file("missing.bin"), position), WriteHexResult::NotOpened);
  EXPECT_FALSE(fs::exists(dir.file("missing.bin")));
  EXPECT_EQ(WriteHexAt("00", dir.path(), position), WriteHexResult::NotOpened);
  EXPECT_EQ(WriteHexAt("00", "", position), WriteHexResult::NotOpened);
  EXPECT_EQ(position, 5);
}

TEST(WriteHexAt, FailureNamesTheCause) {
  TempDir dir;
  const std::string path = write(dir.file("f.bin"), "abcdef");
  std::string error;
  int32_t position = -1;
  EXPECT_EQ(WriteHexAt("00", path, position, &error), WriteHexResult::Failed);
  EXPECT_EQ(error, "Invalid argument");
  position = 2147483647;
  EXPECT_EQ(WriteHexAt("0000", path, position, &error), WriteHexResult::Failed);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(read(path), "abcdef");
  EXPECT_EQ(position, 2147483647);
}

// The disk refuses part of the write: the bytes that went in stay, the
// position counts them, and the cause is named.
TEST(WriteHexAt, PartialWriteReportsTheDiskError) {
  TempDir dir;
  const std::string path = write(dir.file("f.bin"), "abcdef");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t position = 6;
  std::string error;
  const WriteHexResult result = WriteHexAt("31323334", path, position, &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, WriteHexResult::Failed);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(position, 8);
  EXPECT_EQ(read(path), "abcdef12");
}

TEST(WriteHexAt, ReadOnlyFileFails) {
  if (isRoot()) GTEST_SKIP() << "root writes every file";
  TempDir dir;
  const std::string path = write(dir.file("f.bin"), "abcdef");
  fs::permissions(path, fs::perms::owner_read);
  int32_t position = 0;
  std::string error;
  EXPECT_EQ(WriteHexAt("00", path, position, &error), WriteHexResult::Failed);
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(read(path), "abcdef");
}

}  // namespace
}  // namespace core
