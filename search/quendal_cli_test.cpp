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

#include "demoflash.h"
#include "logictestsupport.h"
#include "mathconv.h"
#include "picturefinder.h"
#include "testing/cutshort.h"

namespace quendal {
namespace {

using testing::kBlackArgb;
using testing::kPaleArgb;
using testing::picture;
using testing::writeFile;

// An exitCode of -2 means that the program crashed. Neither negative value can equal an exit
// status the tests expect, so a hang or a crash fails the comparison instead of passing for an
// ordinary failure.
struct CliRun {
  int exitCode = -1;  // -1: it did not end in time (and was killed)
  QByteArray out, err;
};

CliRun runCli(const QStringList& args, int timeoutMs = 60000) {
  QProcess process;
  process.start(QStringLiteral(QUENDAL_CLI_PATH), args);
  CliRun run;
  // A program that could not be started also ends up here, with -1 and empty output. QProcess
  // kills a process that is still running when it is destroyed, so a hanging run does not outlive
  // this call.
  if (!process.waitForFinished(timeoutMs)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

TEST(QuendalCli, StripDrawsRowsAsPng) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  // With offset 16 and two bytes a row, byte 16 opens row 0, byte 18 opens row 1, and byte 63 is
  // the second byte of row 23, as (63 - 16) / 2 is 23 remainder 1.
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
  // No --rows is given, so the default of 572 rows applies, yet the picture ends with the file.
  ASSERT_EQ(image.height(), 24);  // (64 - 16) / 2 rows, the last holding the last byte
  // The highest bit of a byte is its leftmost pixel: 0x80 blackens only x = 0 of its eight, and
  // the 0x01 in the second byte of row 23 only x = 8 + 7 = 15.
  EXPECT_EQ(image.pixel(0, 0), kBlackArgb);
  EXPECT_EQ(image.pixel(1, 0), kPaleArgb);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.pixel(x, 1), kBlackArgb);
  EXPECT_EQ(image.pixel(15, 23), kBlackArgb);
  EXPECT_EQ(image.pixel(14, 23), kPaleArgb);

  // "10" is read as hex just like "0x10" before. The picture goes to the same path, so a height of
  // 3 also shows that the earlier file was replaced.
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
  // The codes of "ab" are 97 and 98; shifted by -97 they are 00 01, which stand at offset 3, and
  // unshifted they stand at offset 1. The lines come by shift, not by offset.
  EXPECT_EQ(run.out, "-97\t0001\tja, Offset 0x3\n0\t6162\tja, Offset 0x1\n");
  run = runCli({"findtext", dir.filePath("none.bin"), "ab"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("No such file or directory"));
}

TEST(QuendalCli, FindTextInAFileCutShortWhileSearchedFailsWithTheReason) {
  QTemporaryDir dir;
  const std::string flash = dir.filePath("ff.bin").toStdString();
  // Equal bytes match no shift of "ab", whose two codes differ by one, so the only hit lies beyond
  // 5 MiB, far from the start of the file.
  std::vector<uint8_t> bytes(6u << 20, 0x11);
  bytes[(5u << 20) + 1] = 'a';
  bytes[(5u << 20) + 2] = 'b';
  writeFile(QString::fromStdString(flash), bytes);
  const testing_support::CutRun run = testing_support::runCuttingWhenMapped(
      QUENDAL_CLI_PATH, {"findtext", flash, "ab"}, flash, bytes.size(), 4096,
      dir.filePath("out").toStdString(), dir.filePath("err").toStdString());
  // Without the cut the checks below would say nothing about a file that changes during the
  // search.
  ASSERT_TRUE(run.cut) << "the search never mapped the fullflash";
  // Touching a mapped page that lies beyond the new end of a file raises SIGBUS; the program has
  // to turn that into a message and exit code 1 instead of dying from the signal.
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
  // Pixels are counted row by row, so 0 and 11 lie in row 0 and 12 opens row 1. The rows follow
  // each other without padding: 100000000001 and 100000000000 give 80 18 00, and the empty last
  // byte is trimmed.
  EXPECT_EQ(lines[0], "8018");
  EXPECT_EQ(lines[1], "2 Bytes");

  const QString junk = dir.filePath("junk.bmp");
  // It begins like a BMP but ends within the header. The command line is correct, so the exit code
  // is 1 and not 2.
  writeFile(junk, {'B', 'M', 1, 2, 3});
  EXPECT_EQ(runCli({"bmp2hex", junk}).exitCode, 1);
  EXPECT_EQ(runCli({"bmp2hex", dir.filePath("none.bmp")}).exitCode, 1);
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
      {"find-pictures", fifo},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    // A shorter limit than the default, so that a command that does wait is noticed sooner.
    const CliRun run = runCli(args, 20000);
    EXPECT_EQ(run.exitCode, 1) << "-1: it waited for the FIFO";
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
}

// One line per region as the finder gives them.
QByteArray regionLines(const std::vector<core::PictureRegion>& regions) {
  // Compared byte for byte with the program's output, so the tabs, the hex offset and the three
  // decimals of the score must match what find-pictures prints.
  QByteArray out;
  for (const core::PictureRegion& r : regions) {
    out += QByteArray::fromStdString(core::hexOffset(r.offset)) + '\t' +
           QByteArray::number(r.width) + '\t' + QByteArray::number(r.rows) + '\t' +
           QByteArray::number(r.score, 'f', 3) + '\n';
  }
  return out;
}

TEST(QuendalCli, FindPicturesListsTheRegionsAndLeavesOutTheListedElements) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  const QString detect = dir.filePath("detect.txt");
  writeFile(flash, d.image);
  writeFile(detect, std::vector<uint8_t>(d.detectFile.begin(), d.detectFile.end()));

  const auto all = core::findPictures(d.image, {});
  ASSERT_TRUE(all.ok());
  CliRun run = runCli({"find-pictures", flash});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, regionLines(*all));
  // Two empty lists would be equal too, so the comparison above needs at least one region to mean
  // anything.
  EXPECT_FALSE(run.out.isEmpty());

  // These ranges come from where the demo placed its pictures, while the program has to find them
  // through the detect file; equal output shows that both ways agree.
  std::vector<core::ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  }
  const auto unlisted = core::findPictures(d.image, listed);
  ASSERT_TRUE(unlisted.ok());
  run = runCli({"find-pictures", flash, "--detect", detect});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, regionLines(*unlisted));
  for (const core::ByteRange& e : listed) {
    for (const core::PictureRegion& r : *unlisted) {
      // Ends are exclusive, so touching is no overlap: a region at 0x100 of 2 x 8 bytes ends at
      // 0x110 and may be followed by an element that starts there.
      EXPECT_FALSE(r.offset < e.end && e.begin < r.offset + uint64_t(r.width) * uint64_t(r.rows));
    }
  }
  // The listed pictures that the plain scan finds are the difference.
  EXPECT_LT(unlisted->size(), all->size());

  run = runCli({"find-pictures", dir.filePath("none.bin")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("No such file or directory")) << run.err.toStdString();
  run = runCli({"find-pictures", flash, "--detect", dir.filePath("none.txt")});
  EXPECT_EQ(run.exitCode, 1);
  // A bad detect file must stop the command before it prints a region, or a list that leaves
  // nothing out could be taken for the filtered one.
  EXPECT_EQ(run.out, "");
  const QString junk = dir.filePath("junk.txt");
  writeFile(junk, {'"', 'x', '\n'});
  run = runCli({"find-pictures", flash, "--detect", junk});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
}

TEST(QuendalCli, BadUsage) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  // The file exists and can be read, so exit code 2 can only come from the arguments. The offset
  // 80000000 among them is just above the highest one allowed, 7FFFFFFE.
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
      {"find-pictures"},
      {"find-pictures", flash, "--detect"},
      {"find-pictures", flash, "--width", "3"},
      {"find-pictures", flash, flash},
  };
  for (const QStringList& args : bad) {
    CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("usage")) << args.join(' ').toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
  // A file that cannot be written: failed, no picture left behind.
  CliRun unwritable = runCli({"strip", flash, "--width", "1", "--out", dir.filePath("no/a.png")});
  // The missing directory shows only when the picture is saved, so this is a failed job and not
  // wrong usage; the directory must not be created either.
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

}  // namespace
}  // namespace quendal
