// quendal-cli's picture jobs, strip and bmp2hex, as a library of their own:
// they need the image code, and with it Qt. The program loads this library
// only when one of them runs, so that its other commands and --help start
// without Qt.

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <array>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"
#include "core/atomicfile.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "imaging/imageio.h"
#include "search/bitmaphex.h"
#include "search/quendal_cli.h"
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

int runBmp2Hex(int argc, char** argv) {
  const std::vector<std::string_view> args = commandArgs(argc, argv);
  const core::Result<core::ParsedArgs> parsed =
      core::parseArgs(args, std::span<const core::CliOption>());
  if (!parsed.ok()) return usageError(kBmp2HexCommand, parsed.status().message());
  if (parsed->operands.size() != 1) return usageError(kBmp2HexCommand, "expects IMAGEFILE");
  const std::string path(parsed->operands[0]);
  core::Result<QImage> picture = core::Status::Error("not read");
  if (path == "-") {
    const core::Result<std::string> bytes = core::readStandardInput();
    if (!bytes.ok()) return printFileError(path, bytes.status().message());
    picture =
        core::loadPictureData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  } else {
    // Looked at before the loader opens it: a FIFO must be refused, not waited for.
    if (const std::string why = core::unreadableReason(path); !why.empty()) {
      return printFileError(path, why);
    }
    picture = core::loadPictureFile(path);
  }
  if (!picture) return printFileError(path, picture.status().message());
  const std::string hex = bitmapToHex(*picture);
  const QString text = trimToPictureRows(
      QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())), picture->width());
  const std::string lines = text.toLatin1().toStdString() + "\n" +
                            lengthText(text.size()).toLocal8Bit().toStdString() + "\n";
  return writeOut(lines) ? kExitOk : kExitFailed;
}

}  // namespace quendal::cli

extern "C" __attribute__((visibility("default"))) int quendal_cli_picture_job(int job, int argc,
                                                                              char** argv) {
  // Nothing thrown here may reach the program: it has a C++ run time of its
  // own.
  try {
    switch (job) {
      case quendal::cli::kStripJob:
        return quendal::cli::runStrip(argc, argv);
      case quendal::cli::kBmp2HexJob:
        return quendal::cli::runBmp2Hex(argc, argv);
      default:
        return quendal::cli::kExitFailed;
    }
  } catch (const std::bad_alloc&) {
    quendal::cli::printError("out of memory");
  } catch (const std::exception& e) {
    quendal::cli::printError(std::string("internal error: ") + e.what());
  } catch (...) {
    quendal::cli::printError("internal error");
  }
  return quendal::cli::kExitFailed;
}
