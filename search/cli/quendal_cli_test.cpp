// quendal-cli run as a user runs it, on files the tests write themselves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mathconv.h"
#include "demo/demoflash.h"
#include "finder/scan.h"
#include "search/rowreader.h"
#include "search/stripmarks.h"
#include "testing/cutshort.h"
#include "testing/picturezoo.h"
#include "testing/searchlogictest.h"
#include "testing/subprocess.h"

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

CliRun runCli(const QStringList& args, int timeoutMs = 60000, const QByteArray& input = {},
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(QUENDAL_CLI_PATH), args);
  if (!process.waitForStarted(timeoutMs)) return {};
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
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

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The strip's fixture: 64 bytes, 0x80 0xFF 0x01 at 0x10 (listed in the
// detect file as "dot"), 0x01 at the end.
struct StripFixture {
  QTemporaryDir dir;
  QString flash = dir.filePath("ff.bin");
  QString detect = dir.filePath("detect.txt");
  QString png = dir.filePath("strip.png");
  StripFixture() {
    std::vector<uint8_t> bytes(64, 0x00);
    bytes[16] = 0x80;
    bytes[17] = 0xFF;
    bytes[18] = 0x01;
    bytes[63] = 0x01;
    writeFile(flash, bytes);
    const char text[] = "[Logos]\r\n{dot}\r\n80FF01\r\n2\r\n{absent}\r\n123456\r\n1\r\n";
    writeFile(detect, std::vector<uint8_t>(text, text + sizeof text - 1));
  }
};

// Without --zoom and --mark the file is the PNG of renderStrip, as it always
// was; --zoom 1 and a detect file whose elements lie elsewhere change no byte.
TEST(QuendalCli, StripWithoutTheNewOptionsIsUnchanged) {
  StripFixture f;
  core::FlashRowReader reader;
  ASSERT_TRUE(reader.open(f.flash.toStdString()).ok());
  const StripResult strip = renderStrip(reader, 0x20, 2, 572);
  ASSERT_TRUE(strip.ok());
  const QByteArray expected = quendal::encodeStripPng(strip->image);
  ASSERT_FALSE(expected.isEmpty());

  const QStringList base = {"strip", f.flash, "--width", "2", "--offset", "20", "--out", f.png};
  const QStringList variants[] = {{}, {"--zoom", "1"}, {"--mark", f.detect}};
  for (const QStringList& extra : variants) {
    SCOPED_TRACE(extra.join(' ').toStdString());
    const CliRun run = runCli(base + extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readAll(f.png), expected);
  }
}

TEST(QuendalCli, StripMarksTheKnownElementsAndZooms) {
  StripFixture f;
  const uint32_t set = core::toArgb(kKnownSetColor);
  const uint32_t clear = core::toArgb(kKnownClearColor);
  ASSERT_EQ(set, 0xFF0000C0u);
  ASSERT_EQ(clear, 0xFFCDDCFFu);
  for (const int zoom : {1, 3, 16}) {
    SCOPED_TRACE(zoom);
    const CliRun run = runCli({"strip", f.flash, "--width", "2", "--offset", "0x10", "--zoom",
                               QString::number(zoom), "--mark", f.detect, "--out", f.png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(f.png);
    ASSERT_EQ(image.width(), 16 * zoom);
    ASSERT_EQ(image.height(), 24 * zoom);
    // Pixel (x, y) of the strip as drawn before zooming: every pixel of its block.
    auto at = [&](int x, int y) {
      const uint32_t colour = image.pixel(x * zoom, y * zoom);
      for (int dy = 0; dy < zoom; ++dy) {
        for (int dx = 0; dx < zoom; ++dx) {
          if (image.pixel(x * zoom + dx, y * zoom + dy) != colour) return uint32_t{0};
        }
      }
      return colour;
    };
    // Row 0: 0x80 0xFF, both of "dot".
    EXPECT_EQ(at(0, 0), set);
    for (int x = 1; x < 8; ++x) EXPECT_EQ(at(x, 0), clear) << x;
    for (int x = 8; x < 16; ++x) EXPECT_EQ(at(x, 0), set) << x;
    // Row 1: 0x01 of "dot", then 0x00 of no element.
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(x, 1), clear) << x;
    EXPECT_EQ(at(7, 1), set);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(at(x, 1), kPaleArgb) << x;
    // The rest as ever: the last byte 0x01 black on the strip's colour.
    EXPECT_EQ(at(15, 23), kBlackArgb);
    EXPECT_EQ(at(14, 23), kPaleArgb);
  }
  // Zoom alone: the strip's own colours in blocks.
  const CliRun run =
      runCli({"strip", f.flash, "--width", "2", "--offset", "0x10", "--zoom", "2", "--out", f.png});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage image(f.png);
  ASSERT_EQ(image.size(), QSize(32, 48));
  EXPECT_EQ(image.pixel(1, 1), kBlackArgb);
  EXPECT_EQ(image.pixel(2, 1), kPaleArgb);
  EXPECT_EQ(image.pixel(17, 1), kBlackArgb);
  EXPECT_EQ(image.pixel(16, 3), kPaleArgb);
  EXPECT_EQ(image.pixel(31, 47), kBlackArgb);
  EXPECT_EQ(image.pixel(29, 47), kPaleArgb);
}

TEST(QuendalCli, StripRefusesABadZoomOrAnUnreadableDetectFile) {
  StripFixture f;
  const QStringList base = {"strip", f.flash, "--width", "2", "--out", f.png};
  for (const char* zoom : {"0", "17", "-1", "2.5", "x", ""}) {
    SCOPED_TRACE(zoom);
    const CliRun run = runCli(base + QStringList{"--zoom", zoom});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("the zoom must be a whole number from 1 to 16"));
  }
  CliRun run = runCli(base + QStringList{"--zoom"});
  EXPECT_EQ(run.exitCode, 2);
  run = runCli(base + QStringList{"--mark", f.dir.filePath("none.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("none.txt")) << run.err.toStdString();
  // Too many pixels once zoomed: refused, nothing written.
  const QString big = f.dir.filePath("big.bin");
  writeFile(big, std::vector<uint8_t>(40000, 0x55));
  run = runCli({"strip", big, "--width", "4096", "--zoom", "16", "--out", f.png});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("at most")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(f.png));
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

TEST(QuendalCli, FindTextAllPrintsEveryHitOfEveryShift) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  // "ab" at 1 (shift 0), "abab" shifted by 1 at 0x20 (hits at 0x20 and 0x22),
  // 0001 at the end (shift -97).
  std::vector<uint8_t> bytes(0x30, 0x11);
  bytes[1] = 'a';
  bytes[2] = 'b';
  const uint8_t shifted[] = {'b', 'c', 'b', 'c'};
  std::copy(std::begin(shifted), std::end(shifted), bytes.begin() + 0x20);
  bytes[0x2E] = 0x00;
  bytes[0x2F] = 0x01;
  writeFile(flash, bytes);
  CliRun run = runCli({"findtext", flash, "ab", "--all"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "0x1\t0\n0x20\t1\n0x22\t1\n0x2E\t-97\n");
  EXPECT_EQ(run.err, "");
  // Without --all the first hit of each shift, as ever.
  run = runCli({"findtext", flash, "ab"});
  EXPECT_EQ(run.out,
            "-97\t0001\tja, Offset 0x2E\n0\t6162\tja, Offset 0x1\n1\t6263\tja, Offset 0x20\n");
  // No hit: nothing printed, done. A TEXT "--all" alone is a text.
  run = runCli({"findtext", flash, "--all", "xyzzy"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  bytes.assign({'-', '-', 'a', 'l', 'l'});
  writeFile(flash, bytes);
  run = runCli({"findtext", flash, "--all"});
  EXPECT_EQ(run.out, "0\t2D2D616C6C\tja, Offset 0x0\n");
}

TEST(QuendalCli, FindTextAllPrintsEveryHit) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes(30000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 200);
  writeFile(flash, bytes);
  // Every byte below 231 is "a" under some shift.
  const CliRun run = runCli({"findtext", flash, "a", "--all"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> lines = run.out.split('\n');
  // Far more than the window lists: every one, in file order.
  ASSERT_EQ(lines.size(), 30001);  // the last one empty
  EXPECT_EQ(lines[0], "0x0\t-97");
  EXPECT_EQ(lines[9999], "0x270F\t102");  // offset 9999 holds 199 = 'a' + 102
  EXPECT_EQ(lines[29999], "0x752F\t102");
  EXPECT_EQ(run.err, "");
  // The JSON document holds them all as well, and is one document.
  const CliRun json = runCli({"findtext", flash, "a", "--all", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  QJsonParseError error;
  const QJsonObject doc = QJsonDocument::fromJson(json.out, &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonArray hits = doc.value("hits").toArray();
  ASSERT_EQ(hits.size(), 30000);
  EXPECT_EQ(hits[29999].toObject().value("offsetHex").toString(), "0x752F");
  EXPECT_EQ(hits[29999].toObject().value("shift").toInt(), 102);
  EXPECT_FALSE(doc.value("more").toBool(true));
}

// The fullflash cut short once mapped: each command that reads it says so
// and prints nothing of what it read (the picture's bytes at 5 MiB are gone).
TEST(QuendalCli, AFileCutShortWhileReadFailsWithTheReason) {
  QTemporaryDir dir;
  const std::string flash = dir.filePath("ff.bin").toStdString();
  std::vector<uint8_t> bytes(6u << 20, 0x11);
  bytes[(5u << 20) + 1] = 'a';
  bytes[(5u << 20) + 2] = 'b';
  const testing_support::ZooPicture bell = testing_support::pictureZoo()[13];
  ASSERT_EQ(bell.name, "bell 40");
  std::fill(bytes.begin() + (5 << 20) + 0x1000, bytes.begin() + (5 << 20) + 0x2000, 0);
  std::copy(bell.bytes.begin(), bell.bytes.end(), bytes.begin() + (5 << 20) + 0x1800);
  const std::vector<std::vector<std::string>> commands = {
      {"findtext", flash, "ab"},
      {"find-pictures", flash},
      {"guess-width", flash, "--offset", "501800", "--bytes", "200"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    writeFile(QString::fromStdString(flash), bytes);
    // Whole, the file has something to print.
    QStringList whole;
    for (const std::string& arg : args) whole << QString::fromStdString(arg);
    const CliRun first = runCli(whole);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.out.isEmpty());
    const testing_support::CutRun run = testing_support::runCuttingWhenMapped(
        QUENDAL_CLI_PATH, args, flash, bytes.size(), 4096, dir.filePath("out").toStdString(),
        dir.filePath("err").toStdString());
    ASSERT_TRUE(run.cut) << "the command never mapped the fullflash";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "quendal-cli: the file " + flash + " has changed (cut short) while it was read\n");
    EXPECT_EQ(run.out, "");
  }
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
// end of the file. Erased flash or code alone holds no picture: nothing is
// printed and the reason goes to stderr.
TEST(QuendalCli, GuessWidthPrintsTheBestWidths) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes = testing_support::fill(0x800, 0xFF, 5, 3);
  const std::vector<uint8_t> code = testing_support::armCode(0x800, 5);
  bytes.insert(bytes.end(), code.begin(), code.end());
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

  // Erased flash with a few stray bytes, and code alone: nothing on the
  // output, and the reason on stderr.
  for (const char* offset : {"0", "800"}) {
    SCOPED_TRACE(offset);
    run = runCli({"guess-width", flash, "--offset", offset, "--bytes", "2048"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quendal-cli: no width looks like a picture\n");
  }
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
       "quendal-cli: " + flash.toStdString() +
           ": the offset 0x40 lies beyond its end (64 bytes)\n"},
      {{"guess-width", dir.filePath("none.bin"), "--offset", "0", "--bytes", "16"},
       1,
       "No such file or directory"},
      {{"guess-width", dir.path(), "--offset", "0", "--bytes", "16"},
       1,
       "quendal-cli: " + dir.path().toStdString() + ": Is a directory\n"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "0"},
       2,
       "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "1048577"},
       2,
       "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", flash, "--offset", "0", "--bytes", "ten"},
       2,
       "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", flash, "--bytes", "16"}, 2, "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", flash, "--offset", "0"}, 2, "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", flash, "--offset", "0", "--bytes"},
       2,
       "\nTry 'quendal-cli guess-width --help'.\n"},
      {{"guess-width", "--offset", "0", "--bytes", "16"},
       2,
       "\nTry 'quendal-cli guess-width --help'.\n"},
      // Offsets past 2 GiB are offsets like any other: this file is shorter.
      {{"guess-width", flash, "--offset", "80000000", "--bytes", "16"}, 1, "lies beyond its end"},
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
      {"find-pictures", fifo},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun run = runCli(args, 20000);
    EXPECT_EQ(run.exitCode, 1) << "-1: it waited for the FIFO";
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
}

// One line per region as the finder gives them.
QByteArray regionLines(const std::vector<finder::Region>& regions) {
  QByteArray out;
  for (const finder::Region& r : regions) {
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

  const auto all = finder::findPictures(d.image, {});
  ASSERT_TRUE(all.ok());
  CliRun run = runCli({"find-pictures", flash});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, regionLines(*all));
  EXPECT_FALSE(run.out.isEmpty());

  std::vector<finder::ByteRange> listed;
  for (const demo::PlacedPicture& p : d.pictures) {
    if (p.detectRow != 0) listed.push_back({p.offset, p.offset + p.bytes.size()});
  }
  const auto unlisted = finder::findPictures(d.image, listed);
  ASSERT_TRUE(unlisted.ok());
  run = runCli({"find-pictures", flash, "--detect", detect});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, regionLines(*unlisted));
  for (const finder::ByteRange& e : listed) {
    for (const finder::Region& r : *unlisted) {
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
    // No arguments at all: the overview; else one line and the hint.
    if (args.isEmpty()) {
      EXPECT_TRUE(run.err.startsWith("Usage: quendal-cli ")) << run.err.toStdString();
      continue;
    }
    const QList<QByteArray> lines = run.err.split('\n');
    ASSERT_EQ(lines.size(), 3) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("quendal-cli: ")) << run.err.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Try 'quendal-cli ")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
  // A file that cannot be written: failed, no picture left behind.
  CliRun unwritable = runCli({"strip", flash, "--width", "1", "--out", dir.filePath("no/a.png")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

// The commands that need no picture start without Qt and ICU; strip and
// bmp2hex load them with their library.
TEST(QuendalCli, OnlyThePictureJobsLoadQt) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  const QString detect = dir.filePath("detect.txt");
  const QString bmp = dir.filePath("pic.bmp");
  writeFile(flash, d.image);
  writeFile(detect, std::vector<uint8_t>(d.detectFile.begin(), d.detectFile.end()));
  ASSERT_TRUE(picture(16, 2, {0, 17}).save(bmp, "BMP"));
  struct Case {
    QStringList args;
    bool loadsQt;
  };
  const Case cases[] = {
      {{"--help"}, false},
      {{"--version"}, false},
      {{"findtext", flash, "ab"}, false},
      {{"findtext", flash, "ab", "--all", "--json"}, false},
      {{"guess-width", flash, "--offset", "0", "--bytes", "4096"}, false},
      {{"find-pictures", flash, "--detect", detect, "--json"}, false},
      {{"strip", "--help"}, false},
      {{"bmp2hex", "--help"}, false},
      {{"strip", flash, "--width", "4", "--out", dir.filePath("a.png")}, true},
      {{"bmp2hex", bmp}, true},
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_DEBUG", "libs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun run = runCli(c.args, 60000, {}, env);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.err.contains("calling init: ")) << "the loader said nothing";
    EXPECT_TRUE(run.err.contains("/libc.so"));
    EXPECT_EQ(run.err.contains("/libQt6Gui.so"), c.loadsQt);
    EXPECT_EQ(run.err.contains("/libQt6Core.so"), c.loadsQt);
    EXPECT_EQ(run.err.contains("/libicuuc.so"), c.loadsQt);
  }
}

// The shared conventions: options before or after the arguments, values
// as --name=VALUE, -- before an argument that begins with -, each command's
// --help, the exit codes and the file messages.
TEST(QuendalCli, EveryCommandFollowsTheConventions) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  std::vector<uint8_t> bytes(0x40, 0x11);
  bytes[0x21] = '-';
  bytes[0x22] = 'a';
  bytes[0x23] = 'b';
  writeFile(flash, bytes);
  const QByteArray hit = "0\t2D6162\tja, Offset 0x21\n";
  for (const QStringList& args :
       {QStringList{"findtext", flash, "--", "-ab"}, QStringList{"findtext", "--", flash, "-ab"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, hit);
  }
  // An option's place and form change nothing.
  const CliRun first = runCli({"guess-width", "--offset", "10", "--bytes", "32", flash});
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  const CliRun after = runCli({"guess-width", flash, "--bytes=32", "--offset=0x10"});
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.out, first.out);
  EXPECT_EQ(after.err, first.err);
  const CliRun all = runCli({"findtext", "--all", flash, "ab"});
  EXPECT_EQ(all.out, "0x22\t0\n");

  // Each command's --help, anywhere before --, on standard output.
  for (const char* command : {"strip", "findtext", "bmp2hex", "guess-width", "find-pictures"}) {
    SCOPED_TRACE(command);
    const CliRun help = runCli({command, flash, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: quendal-cli " + QByteArray(command) + " "))
        << help.out.toStdString();
    EXPECT_EQ(help.err, "");
    // An option it does not know: wrong usage, named.
    const CliRun bad = runCli({command, flash, "--nonsense"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "quendal-cli: unknown option '--nonsense'\nTry 'quendal-cli " +
                           QByteArray(command) + " --help'.\n");
  }

  // A file that cannot be read: "quendal-cli: FILE: reason", failed.
  const QString none = dir.filePath("none");
  const std::string noneMessage =
      "quendal-cli: " + none.toStdString() + ": No such file or directory\n";
  const QStringList missing[] = {
      {"findtext", none, "ab"},
      {"guess-width", none, "--offset", "0", "--bytes", "4"},
      {"find-pictures", none},
      {"strip", none, "--width", "2", "--out", dir.filePath("a.png")},
      {"bmp2hex", none},
      {"find-pictures", flash, "--detect", none},
      {"strip", flash, "--width", "2", "--mark", none, "--out", dir.filePath("a.png")},
  };
  for (const QStringList& args : missing) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), noneMessage);
    EXPECT_EQ(run.out, "");
  }
  const CliRun unwritable =
      runCli({"strip", flash, "--width", "1", "--out", dir.filePath("no/a.png")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.err.startsWith("quendal-cli: " + dir.filePath("no/a.png").toUtf8() + ": "))
      << unwritable.err.toStdString();
  // The fullflash is mapped: never standard input.
  for (const QStringList& args : {QStringList{"findtext", "-", "ab"},
                                  QStringList{"guess-width", "-", "--offset", "0", "--bytes", "4"},
                                  QStringList{"find-pictures", "-"},
                                  QStringList{"strip", "-", "--width", "2", "--out", "x.png"}}) {
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("FULLFLASH cannot be standard input"));
  }
}

// A file of - is standard input where it is read once: bmp2hex's picture
// and the detect file of strip --mark and find-pictures --detect.
TEST(QuendalCli, StandardInputStandsForAFileReadOnce) {
  StripFixture f;
  const QString bmp = f.dir.filePath("pic.bmp");
  ASSERT_TRUE(picture(12, 2, {0, 11, 12}).save(bmp, "BMP"));
  const CliRun fromFile = runCli({"bmp2hex", bmp});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
  const CliRun fromInput = runCli({"bmp2hex", "-"}, 60000, readAll(bmp));
  EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err.toStdString();
  EXPECT_EQ(fromInput.out, fromFile.out);
  EXPECT_EQ(fromInput.out, "8018\n2 Bytes\n");
  const CliRun junk = runCli({"bmp2hex", "-"}, 60000, "BM\x01\x02");
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_TRUE(junk.err.startsWith("quendal-cli: -: ")) << junk.err.toStdString();

  const QStringList base = {"strip", f.flash, "--width", "2", "--offset", "0x10", "--out", f.png};
  ASSERT_EQ(runCli(base + QStringList{"--mark", f.detect}).exitCode, 0);
  const QByteArray marked = readAll(f.png);
  ASSERT_TRUE(QFile::remove(f.png));
  const CliRun run = runCli(base + QStringList{"--mark", "-"}, 60000, readAll(f.detect));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(readAll(f.png), marked);
  // The tint is there: the marked strip is no longer the plain one.
  ASSERT_EQ(runCli(base).exitCode, 0);
  EXPECT_NE(readAll(f.png), marked);

  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  const QString flash = f.dir.filePath("demo.bin");
  const QString detect = f.dir.filePath("demo.txt");
  writeFile(flash, d.image);
  writeFile(detect, std::vector<uint8_t>(d.detectFile.begin(), d.detectFile.end()));
  const CliRun named = runCli({"find-pictures", flash, "--detect", detect});
  const CliRun piped = runCli({"find-pictures", flash, "--detect", "-"}, 60000, readAll(detect));
  ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, named.out);
  EXPECT_NE(piped.out, runCli({"find-pictures", flash}).out);
}

QJsonArray jsonArray(const CliRun& run, const char* key) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  EXPECT_TRUE(doc.isObject());
  return doc.object().value(key).toArray();
}

// The tab lines split into fields.
QList<QList<QByteArray>> fields(const QByteArray& out) {
  QList<QList<QByteArray>> lines;
  for (const QByteArray& line : out.split('\n')) {
    if (!line.isEmpty()) lines.append(line.split('\t'));
  }
  return lines;
}

// The offset of an object as a number and as "0x" + hex, both equal to hex.
void expectOffset(const QJsonObject& o, const QByteArray& hex) {
  EXPECT_EQ(o.value("offsetHex").toString().toUtf8(), hex);
  EXPECT_EQ(static_cast<qint64>(o.value("offset").toDouble()), hex.mid(2).toLongLong(nullptr, 16));
  EXPECT_TRUE(o.value("offset").isDouble());
}

// --json gives the same fields as the tab lines, in the same order.
TEST(QuendalCli, JsonHoldsWhatTheLinesHold) {
  demo::DemoFlash d;
  ASSERT_TRUE(demo::buildDemoFlash(d).ok());
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, d.image);

  CliRun lines = runCli({"findtext", flash, "ab"});
  CliRun json = runCli({"findtext", "--json", flash, "ab"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  QList<QList<QByteArray>> rows = fields(lines.out);
  QJsonArray array = jsonArray(json, "shifts");
  ASSERT_GE(rows.size(), 2);
  ASSERT_EQ(array.size(), rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonObject o = array[i].toObject();
    ASSERT_EQ(rows[i].size(), 3);
    EXPECT_EQ(QByteArray::number(o.value("shift").toInt()), rows[i][0]);
    EXPECT_EQ(o.value("hex").toString().toUtf8(), rows[i][1]);
    EXPECT_EQ(o.value("result").toString().toUtf8(), rows[i][2]);
    expectOffset(o, rows[i][2].mid(rows[i][2].indexOf("0x")));
  }

  lines = runCli({"findtext", flash, "ab", "--all"});
  json = runCli({"findtext", flash, "ab", "--all", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  rows = fields(lines.out);
  array = jsonArray(json, "hits");
  ASSERT_GE(rows.size(), 2);
  ASSERT_EQ(array.size(), rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonObject o = array[i].toObject();
    expectOffset(o, rows[i][0]);
    EXPECT_EQ(QByteArray::number(o.value("shift").toInt()), rows[i][1]);
  }
  const QJsonValue more = QJsonDocument::fromJson(json.out).object().value("more");
  EXPECT_TRUE(more.isBool());
  EXPECT_EQ(more.toBool(), lines.err.contains("more than 10000 hits"));
  EXPECT_EQ(json.err, lines.err);

  lines = runCli({"find-pictures", flash});
  json = runCli({"find-pictures", flash, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  rows = fields(lines.out);
  array = jsonArray(json, "regions");
  ASSERT_GE(rows.size(), 2);
  ASSERT_EQ(array.size(), rows.size());
  uint64_t firstRegion = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonObject o = array[i].toObject();
    expectOffset(o, rows[i][0]);
    if (i == 0) firstRegion = static_cast<uint64_t>(o.value("offset").toDouble());
    EXPECT_EQ(QByteArray::number(o.value("width").toInt()), rows[i][1]);
    EXPECT_EQ(QByteArray::number(o.value("rows").toInt()), rows[i][2]);
    EXPECT_EQ(QByteArray::number(o.value("score").toDouble(), 'f', 3), rows[i][3]);
  }

  const QStringList guess = {"guess-width", flash, "--offset", QString::number(firstRegion, 16),
                             "--bytes",     "2048"};
  lines = runCli(guess);
  json = runCli(guess + QStringList{"--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  rows = fields(lines.out);
  array = jsonArray(json, "widths");
  ASSERT_GE(rows.size(), 1);
  ASSERT_EQ(array.size(), rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonObject o = array[i].toObject();
    EXPECT_EQ(QByteArray::number(o.value("width").toInt()), rows[i][0]);
    EXPECT_EQ(QByteArray::number(o.value("score").toDouble(), 'f', 3), rows[i][1]);
  }
  // No hit, no width: an empty array, still one document.
  const QString small = dir.filePath("small.bin");
  writeFile(small, {0x00, 0x10, 0x00, 0x10});
  json = runCli({"findtext", small, "--json", "ab"});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_TRUE(jsonArray(json, "shifts").isEmpty());
  EXPECT_EQ(json.out, "{\"shifts\":[\n]}\n");
}

// A text argument is taken as the window takes it typed: é is its Latin-1
// code. A character beyond Latin-1 has no code to search for: refused, not
// searched as "?".
TEST(QuendalCli, FindTextTakesTheTextAsTheWindowDoes) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, {0x11, 0xE9, 'x', 0x3F, 'x', 0x11});
  CliRun run = runCli({"findtext", flash, QString::fromUtf8("\xC3\xA9x"), "--all"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "0x1\t0\n");
  run = runCli({"findtext", flash, "?x", "--all"});
  EXPECT_EQ(run.out, "0x3\t0\n");
  for (const char* text : {"\xE2\x82\xACx", "\xCE\xA9", "x\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(text);
    for (const char* all : {"--all", "--json"}) {
      run = runCli({"findtext", flash, QString::fromUtf8(text), all});
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(
          run.err.startsWith("quendal-cli: TEXT holds a character outside U+0000 to "
                             "U+00FF"))
          << run.err.toStdString();
    }
  }
}

}  // namespace
}  // namespace quendal

namespace quendal {
namespace {

// The picture must never replace a file it is drawn from: the fullflash (by
// any name) or the detect file of --mark. Refused as wrong usage, nothing
// written.
TEST(QuendalCli, StripRefusesToWriteOverItsInputs) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  const std::vector<uint8_t> bytes = {0xE0, 0xE1, 0xE2, 0xE3, 0x01, 0x02};
  writeFile(flash, bytes);
  const QString detect = dir.filePath("detect.txt");
  const QByteArray detectBytes = "\"[G]\"\r\n\"{A}\"\r\n\"E0E1E2E3\"\r\n\"2\"\r\n";
  writeFile(detect, std::vector<uint8_t>(detectBytes.begin(), detectBytes.end()));
  const QString link = dir.filePath("hard.bin");
  ASSERT_TRUE(QFile::link(flash, dir.filePath("soft.bin")));
  ASSERT_EQ(::link(QFile::encodeName(flash).constData(), QFile::encodeName(link).constData()), 0);
  const QStringList outs = {flash, dir.path() + "/./ff.bin", dir.filePath("soft.bin"), link};
  for (const QString& out : outs) {
    SCOPED_TRACE(out.toStdString());
    const CliRun run = runCli({"strip", flash, "--width", "2", "--out", out});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("is the fullflash itself")) << run.err.toStdString();
  }
  const CliRun marked = runCli({"strip", flash, "--width", "2", "--mark", detect, "--out", detect});
  EXPECT_EQ(marked.exitCode, 2);
  EXPECT_TRUE(marked.err.contains("is the detect file of --mark")) << marked.err.toStdString();
  EXPECT_EQ(readAll(flash), QByteArray(reinterpret_cast<const char*>(bytes.data()), 6));
  EXPECT_EQ(readAll(detect), detectBytes);
}

// One reader for every number: the whole text in the documented base, no
// sign, no blanks, no exponent, in range; anything else is wrong usage. An
// offset past the end of the file is a failure, as in guess-width.
TEST(QuendalCli, NumbersAreReadWholeOrRefused) {
  QTemporaryDir dir;
  const QString flash = dir.filePath("ff.bin");
  writeFile(flash, std::vector<uint8_t>(64, 0x55));
  const QString png = dir.filePath("a.png");
  const QStringList refused[] = {
      {"--width", "2", "--offset", "ZZ"},
      {"--width", "2", "--offset", "12ZZ"},
      {"--width", "2", "--offset", "-1"},
      {"--width", "2", "--offset", "+5"},
      {"--width", "2", "--offset", " 5"},
      {"--width", "2", "--offset", ""},
      {"--width", "1e1"},
      {"--width", "+5"},
      {"--width", "5 "},
      {"--width", "0x5"},
      {"--width", "32768"},
      {"--width", "2", "--rows", "3.0"},
      {"--width", "2", "--zoom", "2x"},
      {"--width", "2", "--rows", "99999999999999999999"},
  };
  for (const QStringList& options : refused) {
    SCOPED_TRACE(options.join(' ').toStdString());
    const CliRun run = runCli(QStringList{"strip", flash, "--out", png} + options);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("quendal-cli: ")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
  }
  const QStringList guessRefused[] = {
      {"--offset", "12ZZ", "--bytes", "8"}, {"--offset", "+5", "--bytes", "8"},
      {"--offset", "0", "--bytes", "1e1"},  {"--offset", "0", "--bytes", "+8"},
      {"--offset", "0", "--bytes", "0x8"},
  };
  for (const QStringList& options : guessRefused) {
    SCOPED_TRACE(options.join(' ').toStdString());
    const CliRun run = runCli(QStringList{"guess-width", flash} + options);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
  }
  // Accepted: hex with or without 0x, in either case.
  for (const char* offset : {"1f", "1F", "0x1F", "0X1f"}) {
    SCOPED_TRACE(offset);
    const CliRun run = runCli({"strip", flash, "--width", "2", "--offset", offset, "--out", png});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(png).height(), 17);  // (64 - 0x1F) / 2, rounded up
  }
  // Past the end: failed, no picture.
  QFile::remove(png);
  for (const char* offset : {"40", "7FFFFFFE"}) {
    SCOPED_TRACE(offset);
    const CliRun run = runCli({"strip", flash, "--width", "2", "--offset", offset, "--out", png});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("lies beyond its end (64 bytes)")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
  }
}

// File names are bytes: a picture under a name that is no UTF-8 is read,
// and standard input has the limit of a file given by name.
TEST(QuendalCli, Bmp2HexTakesAnyNameAndBoundedInput) {
  testutil::ScratchDir scratch;
  const std::string folder = scratch.file("dir\xE9");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string bmp = folder + "/pic\xFF.bmp";
  const QString plain = QString::fromStdString(scratch.file("plain.bmp"));
  ASSERT_TRUE(picture(12, 2, {0, 11, 12}).save(plain, "BMP"));
  testutil::writeWhole(bmp, testutil::readWhole(plain.toStdString()));
  testutil::ProcessResult r = testutil::run(QUENDAL_CLI_PATH, {"bmp2hex", bmp}, scratch);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "8018\n2 Bytes\n");

  r = testutil::run(QUENDAL_CLI_PATH, {"bmp2hex", "-"}, scratch, "", 120, "/dev/zero");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "quendal-cli: -: the file is larger than 1 GiB\n");
}

// Every line of every help fits 80 columns.
TEST(QuendalCli, HelpLinesFitEightyColumns) {
  for (const char* command : {"", "strip", "findtext", "bmp2hex", "guess-width", "find-pictures"}) {
    SCOPED_TRACE(command);
    const CliRun run = *command != 0 ? runCli({command, "--help"}) : runCli({"--help"});
    ASSERT_EQ(run.exitCode, 0);
    for (const QByteArray& line : run.out.split('\n'))
      EXPECT_LE(QString::fromUtf8(line).size(), 80) << line.toStdString();
  }
}

}  // namespace
}  // namespace quendal
