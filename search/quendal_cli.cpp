// quendal-cli: the search program's jobs without its window, for scripts.
//
//   quendal-cli strip FULLFLASH --width N [--offset OFFSET] [--rows R] [--zoom Z]
//                     [--mark DETECTFILE] --out FILE.png
//   quendal-cli findtext FULLFLASH TEXT [--all]
//   quendal-cli bmp2hex IMAGEFILE
//   quendal-cli guess-width FULLFLASH --offset HEX --bytes N
//   quendal-cli find-pictures FULLFLASH [--detect DETECTFILE]
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 bad usage.

#include <sys/stat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "bitmaphex.h"
#include "detectfile.h"
#include "flashfile.h"
#include "imageio.h"
#include "knownranges.h"
#include "mathconv.h"
#include "picturefinder.h"
#include "stripmarks.h"
#include "texthits.h"
#include "textsearch.h"
#include "visualsearch.h"
#include "widthguess.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char kUsageText[] =
    "usage:\n"
    "  quendal-cli strip FULLFLASH --width N [--offset OFFSET] [--rows R] [--zoom Z]\n"
    "                   [--mark DETECTFILE] --out FILE.png\n"
    "      draws R rows (572 unless given) of N bytes each from the hex OFFSET on;\n"
    "      --zoom Z (1 to 16) draws every pixel as a Z x Z block, --mark tints the\n"
    "      bytes of the elements of DETECTFILE that are found in FULLFLASH\n"
    "  quendal-cli findtext FULLFLASH TEXT [--all]\n"
    "      searches TEXT under every shift of its character codes from -97 to +133;\n"
    "      --all prints every hit (the first 10000) as 0xOFFSET<TAB>SHIFT\n"
    "  quendal-cli bmp2hex IMAGEFILE\n"
    "      prints the picture's bytes as hex, then their count\n"
    "  quendal-cli guess-width FULLFLASH --offset HEX --bytes N\n"
    "      ranks the row widths 1 to 64 of N bytes from OFFSET on by how much\n"
    "      they look like a picture; prints up to five WIDTH<TAB>SCORE, best first\n"
    "  quendal-cli find-pictures FULLFLASH [--detect DETECTFILE]\n"
    "      lists the regions that look like pictures, best first, as\n"
    "      0xOFFSET<TAB>WIDTH<TAB>ROWS<TAB>SCORE; with --detect without those that hold\n"
    "      an element of DETECTFILE\n"
    "  quendal-cli --help | --version\n"
    "      prints this text, or the version\n";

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

// The elements of the detect file (read as the search program reads it)
// found in the fullflash, or why they cannot be known.
core::Result<std::vector<core::KnownRange>> knownRanges(const QString& detectFile,
                                                        const QString& fullflash) {
  if (const std::string why = core::unreadableReason(fsPath(detectFile)); !why.empty())
    return core::Status::Error("cannot read " + quoted(detectFile) + ": " + why);
  core::ElementTable table;
  core::NodeTree tree;
  const core::Status read =
      core::openErkennFile(fsPath(detectFile), core::DetectVariant::SearchProgram, table, tree);
  if (!read.ok())
    return core::Status::Error("cannot read " + quoted(detectFile) + ": " + read.message());
  core::MappedFile file;
  if (core::Status opened = file.open(fsPath(fullflash)); !opened.ok())
    return core::Status::Error("cannot read " + quoted(fullflash) + ": " + opened.message());
  std::vector<core::KnownRange> ranges =
      core::knownElementRanges(table, tree, core::DetectVariant::SearchProgram, file.bytes());
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) return unchanged;
  return ranges;
}

int runStrip(const QStringList& args) {
  std::optional<QString> fullflash, width, offset, rows, out, zoom, mark;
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
    } else if (arg == u"--zoom") {
      ok = value(zoom);
    } else if (arg == u"--mark") {
      ok = value(mark);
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
  int zoomFactor = 1;
  if (zoom) {
    const core::Result<int> parsed = quendal::parseZoom(*zoom);
    if (!parsed.ok()) return usage(parsed.status().message());
    zoomFactor = *parsed;
  }

  // The reader takes devices too, but a FIFO or a socket would make its
  // open wait for a writer.
  if (isFifoOrSocket(fsPath(*fullflash)))
    return fail("cannot read " + quoted(*fullflash) + ": not a regular file");
  core::FlashRowReader reader;
  if (core::Status opened = reader.open(fsPath(*fullflash)); !opened.ok()) {
    return fail("cannot read " + quoted(*fullflash) + ": " + opened.message());
  }
  quendal::StripResult strip = quendal::renderStrip(reader, *start, *rowWidth, rowCount);
  if (!strip.ok()) return fail(strip.status().message());
  if (mark) {
    const core::Result<std::vector<core::KnownRange>> known = knownRanges(*mark, *fullflash);
    if (!known.ok()) return fail(known.status().message());
    quendal::markKnownBytes(strip->image, *start, *rowWidth, *known);
  }
  const core::Result<QImage> picture = quendal::zoomStrip(strip->image, zoomFactor);
  if (!picture.ok()) return fail(picture.status().message());

  const QByteArray png = quendal::encodeStripPng(*picture);
  if (png.isEmpty()) return fail("the picture could not be encoded as PNG");
  const core::Status saved = core::writeFileAtomically(
      fsPath(*out), std::string_view(png.constData(), static_cast<size_t>(png.size())));
  if (!saved.ok()) return fail("cannot write " + quoted(*out) + ": " + saved.message());
  return kOk;
}

// findtext --all: every hit of every shift, in file order, up to the cap.
int printAllHits(const quendal::TextHits& found) {
  std::string out;
  for (const quendal::TextHit& hit : found.hits)
    out += core::hexOffset(hit.offset) + "\t" + std::to_string(hit.shift) + "\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return fail("cannot write the results");
  if (found.more) {
    std::fprintf(stderr, "quendal-cli: more than %zu hits; the first %zu are printed\n",
                 quendal::kMaxTextHits, quendal::kMaxTextHits);
  }
  return kOk;
}

int runFindText(QStringList args) {
  // --all counts only beside the two operands, so that a TEXT of "--all"
  // alone is searched as before.
  bool all = false;
  if (args.size() == 3 && args.lastIndexOf(QStringLiteral("--all")) >= 0) {
    args.removeAt(args.lastIndexOf(QStringLiteral("--all")));
    all = true;
  }
  if (args.size() != 2) return usage("findtext needs FULLFLASH and TEXT");
  if (const std::string why = core::unreadableReason(fsPath(args[0])); !why.empty())
    return fail("cannot read " + quoted(args[0]) + ": " + why);
  core::MappedFile file;
  if (core::Status opened = file.open(fsPath(args[0])); !opened.ok()) {
    return fail("cannot read " + quoted(args[0]) + ": " + opened.message());
  }
  if (all) {
    const quendal::TextHits found = quendal::findTextHits(args[1], file.bytes());
    // Hits in a file that changed meanwhile may be wrong: none is printed.
    if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
      return fail(unchanged.message());
    }
    return printAllHits(found);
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

constexpr int kMaxGuessBytes = 1 << 20;

int runGuessWidth(const QStringList& args) {
  std::optional<QString> fullflash, offset, count;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    std::optional<QString>* into = arg == u"--offset"  ? &offset
                                   : arg == u"--bytes" ? &count
                                                       : nullptr;
    if (into) {
      if (i + 1 >= args.size()) return usage(local(arg) + " needs a value");
      *into = args[++i];
    } else if (arg.startsWith(u"--") || fullflash) {
      return usage("unexpected argument \"" + local(arg) + "\"");
    } else {
      fullflash = arg;
    }
  }
  if (!fullflash) return usage("guess-width needs a FULLFLASH");
  if (!offset) return usage("guess-width needs --offset HEX");
  if (!count) return usage("guess-width needs --bytes N");
  const core::Result<int32_t> start = quendal::parseOffset(*offset);
  if (!start.ok()) return usage(start.status().message());
  bool ok = false;
  const int bytes = count->trimmed().toInt(&ok);
  if (!ok || bytes < 1 || bytes > kMaxGuessBytes) {
    return usage("the number of bytes must be a whole number from 1 to " +
                 std::to_string(kMaxGuessBytes));
  }

  if (const std::string why = core::unreadableReason(fsPath(*fullflash)); !why.empty())
    return fail("cannot read " + quoted(*fullflash) + ": " + why);
  core::MappedFile file;
  if (core::Status opened = file.open(fsPath(*fullflash)); !opened.ok()) {
    return fail("cannot read " + quoted(*fullflash) + ": " + opened.message());
  }
  const auto from = static_cast<uint64_t>(*start);
  if (from >= file.size()) {
    return fail("the offset 0x" + QString::number(*start, 16).toUpper().toStdString() +
                " lies beyond the end of " + quoted(*fullflash) + " (" +
                std::to_string(file.size()) + " bytes)");
  }
  const auto length =
      static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(bytes), file.size() - from));
  const std::vector<core::WidthScore> widths =
      core::guessWidth(file.bytes().subspan(static_cast<size_t>(from), length), 5);
  if (core::Status unchanged = file.checkUnchanged(); !unchanged.ok()) {
    return fail(unchanged.message());
  }
  if (widths.empty()) std::fputs("quendal-cli: no width looks like a picture\n", stderr);
  for (const core::WidthScore& w : widths) std::printf("%d\t%.3f\n", w.width, w.score);
  return std::fflush(stdout) == 0 ? kOk : fail("cannot write the results");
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
    const core::Result<std::vector<core::KnownRange>> known = knownRanges(*detect, *fullflash);
    if (!known.ok()) return fail(known.status().message());
    for (const core::KnownRange& range : *known)
      exclude.push_back({range.offset, range.offset + range.length});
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
  if (command == u"--version") {
    std::fputs("quendal-cli " SORVANE_VERSION "\n", stdout);
    return kOk;
  }
  if (command == u"strip") return runStrip(args);
  if (command == u"findtext") return runFindText(args);
  if (command == u"bmp2hex") return runBmp2Hex(args);
  if (command == u"guess-width") return runGuessWidth(args);
  if (command == u"find-pictures") return runFindPictures(args);
  return usage("unknown command \"" + local(command) + "\"");
}
