// quendal-cli: the search program's jobs without its window, for scripts.
//
//   quendal-cli strip FULLFLASH --width N [--offset OFFSET] [--rows R] --out FILE.png
//   quendal-cli findtext FULLFLASH TEXT
//   quendal-cli bmp2hex IMAGEFILE
//   quendal-cli find-pictures FULLFLASH [--detect DETECTFILE]
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 bad usage.

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "bitmaphex.h"
#include "detectfile.h"
#include "elementsearch.h"
#include "flashfile.h"
#include "imageio.h"
#include "mathconv.h"
#include "picturefinder.h"
#include "statusline.h"
#include "textsearch.h"
#include "visualsearch.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char kUsageText[] =
    "usage:\n"
    "  quendal-cli strip FULLFLASH --width N [--offset OFFSET] [--rows R] --out FILE.png\n"
    "      draws R rows (572 unless given) of N bytes each from the hex OFFSET on\n"
    "  quendal-cli findtext FULLFLASH TEXT\n"
    "      searches TEXT under every shift of its character codes from -97 to +133\n"
    "  quendal-cli bmp2hex IMAGEFILE\n"
    "      prints the picture's bytes as hex, then their count\n"
    "  quendal-cli find-pictures FULLFLASH [--detect DETECTFILE]\n"
    "      lists the regions that look like pictures, best first, as\n"
    "      OFFSET WIDTH ROWS SCORE; with --detect without those that hold a listed element\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "quendal-cli: %s\n", problem.c_str());
  std::fputs(kUsageText, stderr);
  return kUsage;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quendal-cli: %s\n", message.c_str());
  return kFailed;
}

std::string local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// A path as the file system spells it.
std::string fsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The file as the user named it, for messages.
std::string quoted(const QString& path) { return "\"" + local(path) + "\""; }

bool isFifoOrSocket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

int runStrip(const QStringList& args) {
  std::optional<QString> fullflash, width, offset, rows, out;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    auto value = [&](std::optional<QString>& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (arg == u"--width") {
      ok = value(width);
    } else if (arg == u"--offset") {
      ok = value(offset);
    } else if (arg == u"--rows") {
      ok = value(rows);
    } else if (arg == u"--out") {
      ok = value(out);
    } else if (arg.startsWith(u"--") || fullflash) {
      return usage("unexpected argument \"" + local(arg) + "\"");
    } else {
      fullflash = arg;
    }
    if (!ok) return usage(local(arg) + " needs a value");
  }
  if (!fullflash) return usage("strip needs a FULLFLASH");
  if (!width) return usage("strip needs --width N");
  if (!out) return usage("strip needs --out FILE.png");

  const core::Result<int16_t> rowWidth = quendal::parseRowWidth(*width);
  if (!rowWidth.ok()) return usage(rowWidth.status().message());
  const core::Result<int32_t> start = quendal::parseOffset(offset.value_or(QStringLiteral("0")));
  if (!start.ok()) return usage(start.status().message());
  int rowCount = quendal::kStripHeight;
  if (rows) {
    bool ok = false;
    rowCount = rows->trimmed().toInt(&ok);
    if (!ok || rowCount < 1 || rowCount > 32767) {
      return usage("the number of rows must be a whole number from 1 to 32767");
    }
  }

  // The reader takes devices too, but a FIFO or a socket would make its
  // open wait for a writer.
  if (isFifoOrSocket(fsPath(*fullflash)))
    return fail("cannot read " + quoted(*fullflash) + ": not a regular file");
  core::FlashRowReader reader;
  if (core::Status opened = reader.open(fsPath(*fullflash)); !opened.ok()) {
    return fail("cannot read " + quoted(*fullflash) + ": " + opened.message());
  }
  const quendal::StripResult strip = quendal::renderStrip(reader, *start, *rowWidth, rowCount);
  if (!strip.ok()) return fail(strip.status().message());

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!strip->image.save(&buffer, "PNG")) return fail("the picture could not be encoded as PNG");
  const core::Status saved = core::writeFileAtomically(
      fsPath(*out), std::string_view(png.constData(), static_cast<size_t>(png.size())));
  if (!saved.ok()) return fail("cannot write " + quoted(*out) + ": " + saved.message());
  return kOk;
}

int runFindText(const QStringList& args) {
  if (args.size() != 2) return usage("findtext needs FULLFLASH and TEXT");
  if (const std::string why = core::unreadableReason(fsPath(args[0])); !why.empty())
    return fail("cannot read " + quoted(args[0]) + ": " + why);
  core::MappedFile file;
  if (core::Status opened = file.open(fsPath(args[0])); !opened.ok()) {
    return fail("cannot read " + quoted(args[0]) + ": " + opened.message());
  }
  const std::vector<quendal::Candidate> candidates = quendal::makeCandidates(args[1]);
  const std::vector<std::string> results = quendal::searchCandidates(candidates, file.bytes());
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return fail(unchanged.message());
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (results[i] == quendal::kResultNotFound) continue;
    std::printf("%d\t%s\t%s\n", candidates[i].shift, candidates[i].hex.c_str(), results[i].c_str());
  }
  return std::fflush(stdout) == 0 ? kOk : fail("cannot write the results");
}

int runBmp2Hex(const QStringList& args) {
  if (args.size() != 1) return usage("bmp2hex needs IMAGEFILE");
  const QString& path = args[0];
  // Looked at before the loader opens it: a FIFO must be refused, not waited for.
  if (const std::string why = core::unreadableReason(fsPath(path)); !why.empty())
    return fail("cannot read " + quoted(path) + ": " + why);
  core::Result<QImage> picture = core::loadPicture(path);
  if (!picture) return fail("cannot load " + quoted(path) + ": " + picture.status().message());
  const std::string hex = quendal::bitmapToHex(*picture);
  const QString text = quendal::trimToPictureRows(
      QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())), picture->width());
  std::printf("%s\n%s\n", text.toLatin1().constData(),
              local(quendal::lengthText(text.size())).c_str());
  return std::fflush(stdout) == 0 ? kOk : fail("cannot write the results");
}

// The bytes of every element of the detect file that the one-pass search
// finds in the fullflash: from its offset, as many bytes as its hex string
// holds.
core::Result<std::vector<core::ByteRange>> listedRanges(const std::string& detectFile,
                                                        const std::string& fullflash) {
  core::ElementTable table;
  core::NodeTree tree;
  if (core::Status read =
          core::openErkennFile(detectFile, core::DetectVariant::Editor, table, tree);
      !read.ok()) {
    return read;
  }
  core::TextStatusLine status;
  const core::SearchResult searched = core::MultiSearchElements(table, tree, fullflash, status);
  if (!searched.ok()) return searched.status();
  std::vector<core::ByteRange> ranges;
  for (int i = 1; i <= table.intRowCount; ++i) {
    const core::DetectEntry& row = table.row(i);
    if (!row.boolElement || row.strGefunden.rfind("0x", 0) != 0) continue;
    uint64_t begin = 0;
    const std::string& found = row.strGefunden;
    const auto [end, ec] =
        std::from_chars(found.data() + 2, found.data() + found.size(), begin, 16);
    if (ec != std::errc() || end != found.data() + found.size()) continue;
    ranges.push_back({begin, begin + core::hexToBytes(row.strErkennung).size()});
  }
  return ranges;
}

int runFindPictures(const QStringList& args) {
  std::optional<QString> fullflash, detect;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == u"--detect") {
      if (i + 1 >= args.size()) return usage("--detect needs a value");
      detect = args[++i];
    } else if (arg.startsWith(u"--") || fullflash) {
      return usage("unexpected argument \"" + local(arg) + "\"");
    } else {
      fullflash = arg;
    }
  }
  if (!fullflash) return usage("find-pictures needs a FULLFLASH");
  if (const std::string why = core::unreadableReason(fsPath(*fullflash)); !why.empty())
    return fail("cannot read " + quoted(*fullflash) + ": " + why);
  std::vector<core::ByteRange> exclude;
  if (detect) {
    if (const std::string why = core::unreadableReason(fsPath(*detect)); !why.empty())
      return fail("cannot read " + quoted(*detect) + ": " + why);
    core::Result<std::vector<core::ByteRange>> ranges =
        listedRanges(fsPath(*detect), fsPath(*fullflash));
    if (!ranges.ok()) return fail(quoted(*detect) + ": " + ranges.status().message());
    exclude = std::move(*ranges);
  }
  core::MappedFile file;
  if (core::Status opened = file.open(fsPath(*fullflash)); !opened.ok()) {
    return fail("cannot read " + quoted(*fullflash) + ": " + opened.message());
  }
  const core::Result<std::vector<core::PictureRegion>> regions =
      core::findPictures(file.bytes(), exclude);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return fail(unchanged.message());
  }
  if (!regions.ok()) return fail(regions.status().message());
  for (const core::PictureRegion& r : *regions) {
    std::printf("%s\t%d\t%d\t%.3f\n", core::hexOffset(r.offset).c_str(), r.width, r.rows, r.score);
  }
  return std::fflush(stdout) == 0 ? kOk : fail("cannot write the results");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  if (args.isEmpty()) return usage("");
  const QString command = args.takeFirst();
  if (command == u"--help" || command == u"-h" || command == u"help") {
    std::fputs(kUsageText, stdout);
    return kOk;
  }
  if (command == u"strip") return runStrip(args);
  if (command == u"findtext") return runFindText(args);
  if (command == u"bmp2hex") return runBmp2Hex(args);
  if (command == u"find-pictures") return runFindPictures(args);
  return usage("unknown command \"" + local(command) + "\"");
}
