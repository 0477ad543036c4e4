#include "core/textprobe.h"
#include "testing/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace core {
namespace {

using TempDir = testing_support::TempDir;

std::string write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

TEST(HasBinaryData, ANulByteInTheFirstFourKibibytes) {
  TempDir dir;
  const std::string text = "\"[Logos]\"\r\n\"{Alpha}\"\r\n\"F00F\"\r\n\"2\"\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool binary;
  };
  const Case cases[] = {
      {"detect.txt", text, false},
      {"empty.txt", "", false},
      {"latin1.txt", "\"{\xE4\xF6\xFC}\"\r\n", false},
      {"first byte", std::string(1, '\0') + text, true},
      {"last probed byte", std::string(kBinaryProbeBytes - 1, 'a') + '\0', true},
      {"past the probe", std::string(kBinaryProbeBytes, 'a') + '\0', false},
      {"utf-16 text", std::string("\xFF\xFE[\0L\0", 6), false},
      {"utf-16 big-endian text", std::string("\xFE\xFF\0[\0L", 6), false},
      {"utf-16 with a NUL character", std::string("\xFF\xFE[\0\0\0", 6), true},
      {"flash.bin", std::string(64 * 1024, '\0'), true},
  };
  for (const Case& c : cases) {
    const std::string path = write(dir.file(c.name), c.bytes);
    EXPECT_EQ(hasBinaryData(path), c.binary) << c.name;
  }
}

TEST(HasBinaryData, FalseForWhatCannotBeReadAsAFile) {
  TempDir dir;
  EXPECT_FALSE(hasBinaryData(dir.file("missing.txt")));
  EXPECT_FALSE(hasBinaryData(dir.folder()));
  // A FIFO with no writer: the probe must return rather than wait.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(hasBinaryData(fifo));
}

}  // namespace
}  // namespace core
