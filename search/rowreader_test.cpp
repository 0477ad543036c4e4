#include "search/rowreader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/tempdir.h"

namespace core {
namespace {

using TempDir = testing_support::TempDir;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

TEST(FlashRowReader, ReadsRowsAndZerosPastTheEnd) {
  TempDir dir;
  const std::string path = dir.file("ff.bin");
  writeFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  FlashRowReader reader;
  ASSERT_TRUE(reader.open(path).ok());
  EXPECT_EQ(reader.length(), 10u);

  std::vector<uint8_t> row(4);
  EXPECT_EQ(reader.readRow(1, row), 4u);
  EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(reader.readRow(9, row), 2u);
  EXPECT_EQ(row, (std::vector<uint8_t>{9, 10, 0, 0}));
  EXPECT_EQ(reader.readRow(50, row), 0u);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(reader.readRow(-1, row), 2u);  // positions -1 and 0 lie before the file
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0, 1, 2}));
  EXPECT_EQ(reader.readRowText(8, 3), std::string("\x08\x09\x0A", 3));

  FlashRowReader moved = std::move(reader);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(moved.readRowText(10, 1), "\x0A");

  // Cut short by another program while open: what is gone reads as zeros.
  std::error_code error;
  std::filesystem::resize_file(path, 5, error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(moved.readRow(4, row), 2u);
  EXPECT_EQ(row, (std::vector<uint8_t>{4, 5, 0, 0}));
}

TEST(FlashRowReader, ReportsWhyItCannotOpen) {
  TempDir dir;
  FlashRowReader reader;
  Status missing = reader.open(dir.file("none.bin"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "No such file or directory");
  Status folder = reader.open(dir.path());
  EXPECT_EQ(folder.message(), "Is a directory");
  EXPECT_FALSE(reader.isOpen());
  std::vector<uint8_t> row(3, 9);
  EXPECT_EQ(reader.readRow(1, row), 0u);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
}  // namespace core
