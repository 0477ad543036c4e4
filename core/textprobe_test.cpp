#include "textprobe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testing/tempdir.h"

namespace core {
namespace {

std::string write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

TEST(HasBinaryData, ANulInTheFirstFourKiB) {
  testing_support::TempDir dir;
  const std::string text = "\"[G]\"\r\n\"{e}\"\r\n\"FF00\"\r\n\"1\"\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool binary;
  };
  const Case cases[] = {
      {"detect text", text, false},
      {"empty", "", false},
      {"Latin-1 and UTF-8 letters", "[\xE4\xF6\xFC]\r\n[\xC3\xA4]\r\n", false},
      {"a fullflash", std::string(4, '\xFF') + std::string(60, '\0'), true},
      {"a bitmap header", std::string("BM\x3E\0\0\0", 6), true},
      {"NUL as the last probed byte", std::string(kTextProbeBytes - 1, 'A') + '\0', true},
      {"NUL just past the probe", std::string(kTextProbeBytes, 'A') + '\0', false},
      {"UTF-16 LE with its mark", std::string("\xFF\xFE[\0G\0]\0", 8), false},
      {"UTF-16 BE with its mark", std::string("\xFE\xFF\0[\0G\0]", 8), false},
      {"UTF-16 LE without a mark", std::string("[\0G\0]\0", 6), true},
  };
  for (const Case& c : cases) {
    const std::string path = write(dir.file("f.txt"), c.bytes);
    EXPECT_EQ(hasBinaryData(path), c.binary) << c.name;
  }
}

TEST(HasBinaryData, OnlyRegularFilesAreLookedAt) {
  testing_support::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Returns at once: nothing writes to the FIFO.
  EXPECT_FALSE(hasBinaryData(fifo));
  EXPECT_FALSE(hasBinaryData(dir.path()));
  EXPECT_FALSE(hasBinaryData(dir.file("missing.txt")));
  EXPECT_FALSE(hasBinaryData(""));
  EXPECT_FALSE(hasBinaryData("/dev/zero"));  // all NULs, but no regular file
}

}  // namespace
}  // namespace core
