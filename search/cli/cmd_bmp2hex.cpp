// quendal-cli bmp2hex: a picture file's bytes as the hex text of the
// window's bitmap page. It needs the image code and runs from the picture
// library.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/cliargs.h"
#include "core/posixfile.h"
#include "imaging/imageio.h"
#include "search/bitmaphex.h"
#include "search/cli/picture_commands.h"
#include "search/cli/quendal_cli.h"

namespace quendal::cli {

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
