// quendal-cli strip: a run of rows of a fullflash drawn as a PNG, as the
// window's visual search draws its strip. It needs the image code and runs
// from the picture library.

#include <sys/stat.h>

#include <QByteArray>
#include <QImage>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/common/cliargs.h"
#include "core/atomicfile.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "search/cli/picture_commands.h"
#include "search/cli/quendal_cli.h"
#include "search/rowreader.h"
#include "search/stripmarks.h"
#include "search/visualsearch.h"

namespace quendal::cli {
namespace {

bool isFifoOrSocket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

constexpr std::array<core::CliOption, 6> kStripOptions = {{
    {"--width", true},
    {"--offset", true},
    {"--rows", true},
    {"--zoom", true},
    {"--mark", true},
    {"--out", true},
}};

// What a strip command line asks for, its numbers read and checked.
struct StripJob {
  std::string flash;
  std::string out;
  std::string mark;  // the detect file of --mark; empty without it
  bool marked = false;
  int16_t width = 0;
  int32_t offset = 0;
  int rows = 0;
  int zoom = 1;
};

// Reads the options into job; kExitOk, or the usage error said.
int readStripJob(const core::ParsedArgs& parsed, StripJob& job) {
  if (parsed.operands.size() != 1) return usageError(kStripCommand, "expects FULLFLASH");
  job.flash = std::string(parsed.operands[0]);
  if (job.flash == "-") return usageError(kStripCommand, "FULLFLASH cannot be standard input");
  if (!parsed.has("--width")) return usageError(kStripCommand, "needs --width N");
  if (!parsed.has("--out")) return usageError(kStripCommand, "needs --out FILE.png");
  job.out = std::string(parsed.value("--out"));

  // Every number as core::readNumber reads it, so that "12ZZ" or "1e1" is
  // refused instead of being read as far as it goes.
  const std::optional<uint64_t> rowWidth = core::readNumber(parsed.value("--width"), 10, 1, 32767);
  if (!rowWidth) {
    return usageError(kStripCommand,
                      "The row width must be a whole number of bytes from 1 to 32767.");
  }
  std::optional<uint64_t> start = 0;
  if (parsed.has("--offset")) start = core::readNumber(parsed.value("--offset"), 16, 0, 0x7FFFFFFE);
  if (!start) {
    return usageError(kStripCommand, "The offset must be a hexadecimal number from 0 to 7FFFFFFE.");
  }
  std::optional<uint64_t> rowCount = kStripHeight;
  if (parsed.has("--rows")) rowCount = core::readNumber(parsed.value("--rows"), 10, 1, 32767);
  if (!rowCount) {
    return usageError(kStripCommand, "the number of rows must be a whole number from 1 to 32767");
  }
  std::optional<uint64_t> zoom = 1;
  if (parsed.has("--zoom")) zoom = core::readNumber(parsed.value("--zoom"), 10, 1, 16);
  if (!zoom) return usageError(kStripCommand, "the zoom must be a whole number from 1 to 16");
  job.width = static_cast<int16_t>(*rowWidth);
  job.offset = static_cast<int32_t>(*start);
  job.rows = static_cast<int>(*rowCount);
  job.zoom = static_cast<int>(*zoom);
  job.marked = parsed.has("--mark");
  job.mark = std::string(parsed.value("--mark"));

  // The picture must never replace one of the files it is drawn from (the
  // same rule as import's for its OUTFILE).
  if (core::sameFile(job.out, job.flash)) {
    return usageError(kStripCommand,
                      "--out " + job.out + " is the fullflash itself; nothing written");
  }
  if (job.marked && job.mark != "-" && core::sameFile(job.out, job.mark)) {
    return usageError(kStripCommand,
                      "--out " + job.out + " is the detect file of --mark itself; nothing written");
  }
  return kExitOk;
}

// The strip drawn in colour: zoomed, and the bytes of known elements tinted
// with --mark. Nothing after saying why it could not be drawn.
std::optional<QImage> tintedStrip(const StripJob& job, core::FlashRowReader& reader) {
  StripResult strip = renderStrip(reader, job.offset, job.width, job.rows);
  if (!strip.ok()) {
    printError(strip.status().message());
    return std::nullopt;
  }
  if (job.marked) {
    const core::Result<std::vector<core::KnownRange>> known = knownRanges(job.mark, job.flash);
    if (!known.ok()) return std::nullopt;
    markKnownBytes(strip->image, job.offset, job.width, *known);
  }
  core::Result<QImage> picture = zoomStrip(strip->image, job.zoom);
  if (!picture.ok()) {
    printError(picture.status().message());
    return std::nullopt;
  }
  return std::move(picture).value();
}

// The strip as a PNG; empty after saying why it could not be drawn.
QByteArray drawStrip(const StripJob& job, core::FlashRowReader& reader) {
  const core::Result<StripBytes> bytes = readStripBytes(reader, job.offset, job.width, job.rows);
  if (!bytes.ok()) {
    printError(bytes.status().message());
    return {};
  }
  QByteArray png;
  if (job.zoom == 1 && !job.marked) {
    // Two colours: the bytes are the rows of the 1-bit picture.
    png = encodeStripPng(monoStrip(*bytes));
  } else {
    const std::optional<QImage> picture = tintedStrip(job, reader);
    if (!picture) return {};
    png = encodeStripPng(*picture);
  }
  if (png.isEmpty()) printError("the picture could not be encoded as PNG");
  return png;
}

}  // namespace

int runStrip(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<core::ParsedArgs> parsed = core::parseArgs(args, kStripOptions);
  if (!parsed.ok()) return usageError(kStripCommand, parsed.status().message());
  StripJob job;
  if (const int status = readStripJob(*parsed, job); status != kExitOk) return status;

  // The reader takes devices too, but a FIFO or a socket would make its
  // open wait for a writer.
  if (isFifoOrSocket(job.flash)) return printFileError(job.flash, "not a regular file");
  core::FlashRowReader reader;
  if (core::Status opened = reader.open(job.flash); !opened.ok()) {
    return printFileError(job.flash, opened.message());
  }
  if (static_cast<uint64_t>(job.offset) >= reader.length()) {
    return printFileError(
        job.flash, "the offset " + core::hexOffset(static_cast<uint64_t>(job.offset)) +
                       " lies beyond its end (" + std::to_string(reader.length()) + " bytes)");
  }
  const QByteArray png = drawStrip(job, reader);
  if (png.isEmpty()) return kExitFailed;
  const core::Status saved = core::writeFileAtomically(
      job.out, std::string_view(png.constData(), static_cast<size_t>(png.size())));
  if (!saved.ok()) return printFileError(job.out, saved.message());
  return kExitOk;
}

}  // namespace quendal::cli
