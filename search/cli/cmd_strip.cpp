// quendal-cli strip: a run of rows of a fullflash drawn as a PNG, as the
// window's visual search draws its strip. It needs the image code and runs
// from the picture library.

#include <sys/stat.h>

#include <QByteArray>
#include <QImage>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "atomicfile.h"
#include "cliargs.h"
#include "mathconv.h"
#include "picture_commands.h"
#include "posixfile.h"
#include "quendal_cli.h"
#include "rowreader.h"
#include "stripmarks.h"
#include "visualsearch.h"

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

}  // namespace

int runStrip(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<core::ParsedArgs> parsed = core::parseArgs(args, kStripOptions);
  if (!parsed.ok()) return usageError(kStripCommand, parsed.status().message());
  if (parsed->operands.size() != 1) return usageError(kStripCommand, "expects FULLFLASH");
  const std::string flash(parsed->operands[0]);
  if (flash == "-") return usageError(kStripCommand, "FULLFLASH cannot be standard input");
  if (!parsed->has("--width")) return usageError(kStripCommand, "needs --width N");
  if (!parsed->has("--out")) return usageError(kStripCommand, "needs --out FILE.png");
  const std::string out(parsed->value("--out"));

  // Every number as core::readNumber reads it, so that "12ZZ" or "1e1" is
  // refused instead of being read as far as it goes.
  const std::optional<uint64_t> rowWidth = core::readNumber(parsed->value("--width"), 10, 1, 32767);
  if (!rowWidth) {
    return usageError(kStripCommand,
                      "The row width must be a whole number of bytes from 1 to 32767.");
  }
  std::optional<uint64_t> start = 0;
  if (parsed->has("--offset"))
    start = core::readNumber(parsed->value("--offset"), 16, 0, 0x7FFFFFFE);
  if (!start) {
    return usageError(kStripCommand, "The offset must be a hexadecimal number from 0 to 7FFFFFFE.");
  }
  std::optional<uint64_t> rowCount = kStripHeight;
  if (parsed->has("--rows")) rowCount = core::readNumber(parsed->value("--rows"), 10, 1, 32767);
  if (!rowCount) {
    return usageError(kStripCommand, "the number of rows must be a whole number from 1 to 32767");
  }
  std::optional<uint64_t> zoom = 1;
  if (parsed->has("--zoom")) zoom = core::readNumber(parsed->value("--zoom"), 10, 1, 16);
  if (!zoom) return usageError(kStripCommand, "the zoom must be a whole number from 1 to 16");
  const auto width = static_cast<int16_t>(*rowWidth);
  const auto offset = static_cast<int32_t>(*start);
  const auto rows = static_cast<int>(*rowCount);
  const auto zoomFactor = static_cast<int>(*zoom);

  // The picture must never replace one of the files it is drawn from (the
  // same rule as import's for its OUTFILE).
  if (core::sameFile(out, flash)) {
    return usageError(kStripCommand, "--out " + out + " is the fullflash itself; nothing written");
  }
  if (parsed->has("--mark") && parsed->value("--mark") != "-" &&
      core::sameFile(out, std::string(parsed->value("--mark")))) {
    return usageError(kStripCommand,
                      "--out " + out + " is the detect file of --mark itself; nothing written");
  }

  // The reader takes devices too, but a FIFO or a socket would make its
  // open wait for a writer.
  if (isFifoOrSocket(flash)) return printFileError(flash, "not a regular file");
  core::FlashRowReader reader;
  if (core::Status opened = reader.open(flash); !opened.ok()) {
    return printFileError(flash, opened.message());
  }
  if (static_cast<uint64_t>(offset) >= reader.length()) {
    return printFileError(flash, "the offset " + core::hexOffset(static_cast<uint64_t>(offset)) +
                                     " lies beyond its end (" + std::to_string(reader.length()) +
                                     " bytes)");
  }
  const core::Result<StripBytes> bytes = readStripBytes(reader, offset, width, rows);
  if (!bytes.ok()) return printError(bytes.status().message());
  QByteArray png;
  if (zoomFactor == 1 && !parsed->has("--mark")) {
    // Two colours: the bytes are the rows of the 1-bit picture.
    png = encodeStripPng(monoStrip(*bytes));
  } else {
    StripResult strip = renderStrip(reader, offset, width, rows);
    if (!strip.ok()) return printError(strip.status().message());
    if (parsed->has("--mark")) {
      const core::Result<std::vector<core::KnownRange>> known =
          knownRanges(std::string(parsed->value("--mark")), flash);
      if (!known.ok()) return kExitFailed;
      markKnownBytes(strip->image, offset, width, *known);
    }
    const core::Result<QImage> picture = zoomStrip(strip->image, zoomFactor);
    if (!picture.ok()) return printError(picture.status().message());
    png = encodeStripPng(*picture);
  }
  if (png.isEmpty()) return printError("the picture could not be encoded as PNG");
  const core::Status saved = core::writeFileAtomically(
      out, std::string_view(png.constData(), static_cast<size_t>(png.size())));
  if (!saved.ok()) return printFileError(out, saved.message());
  return kExitOk;
}

}  // namespace quendal::cli
