// quendal-cli run as a user runs it, on files the tests write themselves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "logictestsupport.h"
#include "testing/cutshort.h"
#include "testing/picturezoo.h"

namespace quendal {
namespace {

using testing::kBlackArgb;
using testing::kPaleArgb;
using testing::picture;
using testing::writeFile;

struct CliRun {
  int exitCode = -1;  // -1: it did not end in time (and was killed)
  QByteArray out, err;
};

CliRun runCli(const QStringList& args, int timeoutMs = 60000) {
  QProcess process;
  process.start(QStringLiteral(QUENDAL_CLI_PATH), args);
  CliRun run;
  if (!process.waitForFinished(timeoutMs)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

TEST(QuendalCli, StripDrawsRowsAsPng) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes(64, 0x00);
  bytes[16] = 0x80;  // offset 0x10
  bytes[18] = 0xFF;
  bytes[63] = 0x01;  // the last byte
  writeFile(flash, bytes);
  const QString png = dir.filePath("strip.png");

  CliRun run = runCli({"strip", flash, "--width", "2", "--offset", "0x10", "--out", png});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.width(), 16);
  ASSERT_EQ(image.height(), 24);  // (64 - 16) / 2 rows, the last holding the last byte
  EXPECT_EQ(image.pixel(0, 0), kBlackArgb);
  EXPECT_EQ(image.pixel(1, 0), kPaleArgb);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.pixel(x, 1), kBlackArgb);
  EXPECT_EQ(image.pixel(15, 23), kBlackArgb);
  EXPECT_EQ(image.pixel(14, 23), kPaleArgb);

  run = runCli({"strip", flash, "--width", "2", "--offset", "10", "--rows", "3", "--out", png});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(QImage(png).height(), 3);
}

TEST(QuendalCli, FindTextPrintsTheHits) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes = {'-', 'a', 'b', 0x00, 0x01, 'c'};
  writeFile(flash, bytes);
  CliRun run = runCli({"findtext", flash, "ab"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "-97\t0001\tja, Offset 0x3\n0\t6162\tja, Offset 0x1\n");
  run = runCli({"findtext", dir.filePath("none.bin"), "ab"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("No such file or directory"));
}

TEST(QuendalCli, FindTextInAFileCutShortWhileSearchedFailsWithTheReason) {
  QTemporaryDir dir;
  const std::string flash = dir.filePath("ff.bin").toStdString();
  std::vector<uint8_t> bytes(6u << 20, 0x11);
  bytes[(5u << 20) + 1] = 'a';
  bytes[(5u << 20) + 2] = 'b';
  writeFile(QString::fromStdString(flash), bytes);
  const testing_support::CutRun run = testing_support::runCuttingWhenMapped(
      QUENDAL_CLI_PATH, {"findtext", flash, "ab"}, flash, bytes.size(), 4096,
      dir.filePath("out").toStdString(), dir.filePath("err").toStdString());
  ASSERT_TRUE(run.cut) << "the search never mapped the fullflash";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "quendal-cli: the file " + flash + " has changed (cut short) while it was read\n");
  EXPECT_EQ(run.out, "");
}

TEST(QuendalCli, Bmp2HexPrintsTheTrimmedHexAndItsLength) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath("pic.bmp");
  ASSERT_TRUE(picture(12, 2, {0, 11, 12}).save(bmp, "BMP"));
  CliRun run = runCli({"bmp2hex", bmp});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "8018");
  EXPECT_EQ(lines[1], "2 Bytes");

  const QString junk = dir.filePath("junk.bmp");
  writeFile(junk, {'B', 'M', 1, 2, 3});
  EXPECT_EQ(runCli({"bmp2hex", junk}).exitCode, 1);
  EXPECT_EQ(runCli({"bmp2hex", dir.filePath("none.bmp")}).exitCode, 1);
}

// A picture between code and erased flash: its width comes first, five
// lines at most, the score with three decimals; the bytes are cut at the
// end of the file.
TEST(QuendalCli, GuessWidthPrintsTheBestWidths) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes = testing_support::armCode(0x1000, 5);
  const testing_support::ZooPicture bell = testing_support::pictureZoo()[13];
  ASSERT_EQ(bell.name, "bell 40");
  bytes.insert(bytes.end(), bell.bytes.begin(), bell.bytes.end());
  bytes.resize(bytes.size() + 0x100, 0xFF);
  writeFile(flash, bytes);

  CliRun run = runCli({"guess-width", flash, "--offset", "1000", "--bytes", "200"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QList<QByteArray> lines = run.out.split('\n');
  ASSERT_EQ(lines.takeLast(), "");
  ASSERT_GE(lines.size(), 1);
  EXPECT_LE(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith("5\t")) << run.out.toStdString();
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split('\t');
    ASSERT_EQ(fields.size(), 2) << line.toStdString();
    EXPECT_EQ(fields[1].size() - fields[1].indexOf('.'), 4) << line.toStdString();
  }

  // Past the end: the bytes up to the end are looked at (the picture and the
  // fill), the same as when exactly those are asked for.
  const QString tail = QString::number(bytes.size() - 0x1000);
  const CliRun exact = runCli({"guess-width", flash, "--offset", "0x1000", "--bytes", tail});
  run = runCli({"guess-width", flash, "--offset", "0x1000", "--bytes", "1048576"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, exact.out);
  EXPECT_TRUE(run.out.startsWith("5\t")) << run.out.toStdString();

  // Code alone: nothing on the output, and the reason on stderr.
  run = runCli({"guess-width", flash, "--offset", "0", "--bytes", "4096"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quendal-cli: no width looks like a picture\n");
}

TEST(QuendalCli, GuessWidthRefusals) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, std::vector<uint8_t>(0x40, 0x18));
  struct Case {
    QStringList args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"guess-width", flash, "--offset", "40", "--bytes", "16"},
       1,
       "quendal-cli: the offset 0x40 lies beyond the end of \"" + flash.toStdString() +
           "\" (64 bytes)\n"},
      {{"guess-width", dir.filePath("none.bin"), "--offset", "0", "--bytes", "16"},
       1,
       "No such file or directory"},
      {{"guess-width", dir.path(), "--offset", "0", "--bytes", "16"}, 1, "cannot read"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "0"}, 2, "usage"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "1048577"}, 2, "usage"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "ten"}, 2, "usage"},
      {{"guess-width", flash, "--bytes", "16"}, 2, "usage"},
      {{"guess-width", flash, "--offset", "0"}, 2, "usage"},
      {{"guess-width", flash, "--offset", "0", "--bytes"}, 2, "usage"},
      {{"guess-width", "--offset", "0", "--bytes", "16"}, 2, "usage"},
      {{"guess-width", flash, "--offset", "80000000", "--bytes", "16"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(c.message.c_str())) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
  }
}

// A FIFO without a writer: refused with the reason, never waited for.
TEST(QuendalCli, FifoIsRefusedWithoutWaiting) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QStringList cases[] = {
      {"bmp2hex", fifo},
      {"findtext", fifo, "ab"},
      {"strip", fifo, "--width", "2", "--out", dir.filePath("a.png")},
      {"guess-width", fifo, "--offset", "0", "--bytes", "16"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun run = runCli(args, 20000);
    EXPECT_EQ(run.exitCode, 1) << "-1: it waited for the FIFO";
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
}

TEST(QuendalCli, BadUsage) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, {1, 2, 3});
  const QStringList bad[] = {
      {},
      {"nonsense"},
      {"strip", flash, "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "0", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "7", "--offset", "80000000", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width", "7", "--rows", "0", "--out", dir.filePath("a.png")},
      {"strip", flash, "--width"},
      {"findtext", flash},
      {"bmp2hex"},
  };
  for (const QStringList& args : bad) {
    CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("usage")) << args.join(' ').toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
  // A file that cannot be written: failed, no picture left behind.
  CliRun unwritable = runCli({"strip", flash, "--width", "1", "--out", dir.filePath("no/a.png")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

}  // namespace
}  // namespace quendal
