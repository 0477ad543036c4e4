// The bitmap to hex page ("bmb to hex"): a picture opened, repainted row by
// row as it is converted, and its hex text with the length label. The rules
// live in bitmaphex.
#include <QLabel>
#include <QPlainTextEdit>
#include <optional>

#include "bitmaphex.h"
#include "flashfile.h"
#include "imageio.h"
#include "mainform.h"
#include "raster.h"
#include "ui/prompter.h"
#include "ui/surfacewidget.h"

namespace quendal {

void MainForm::cmdOpenBmp_Click() {
  if (job_ != Job::None) return;
  ui::FileRequest request;
  request.filter = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|all (*.*)|*.*");
  request.fileName = lastImagePath_;
  const std::optional<QString> path = prompter_.askFile(request);
  const ui::JobGuard::Run run = jobGuard_.run();
  if (path && core::existFile(toLocalPath(*path))) {
    lastImagePath_ = *path;
    job_ = Job::BitmapConversion;
    updateControls();
    // A file that is no picture leaves the previous one in the box, and the
    // conversion runs on that.
    const core::Result<QImage> picture = core::loadPicture(*path);
    if (picture) {
      bmptohexPicture->surface().setImage(*picture);
      bmptohexPicture->resize(picture->size());
      bmptohexPicture->update();
    }
    run.pump();
    if (run.gone()) return;

    // The conversion works on a copy and shows each finished row in the box,
    // so the window can go on handling events (or be closed) meanwhile.
    core::Surface work;
    work.setImage(bmptohexPicture->surface().image());
    const std::string hex =
        run.stopped() ? std::string() : bitmapToHex(work, [&](uint64_t rowsDone, uint64_t) {
          if (run.stopped()) return false;
          const int y = static_cast<int>(rowsDone) - 1;
          core::bitBlt(bmptohexPicture->surface(), 0, y, work.width(), 1, work, 0, y);
          bmptohexPicture->update();
          return run.pump();
        });
    if (run.gone()) return;
    job_ = Job::None;
    updateControls();
    // Closed during the conversion: it ended unfinished and gives nothing.
    if (run.stopped()) return;
    setBoxText(TXToutHex, QString::fromLatin1(hex));
  }
  setBoxText(TXToutHex, trimToPictureRows(boxText(TXToutHex), bmptohexPicture->width()));
}

void MainForm::TXToutHex_Change() { lblLen->setText(lengthText(boxText(TXToutHex).size())); }

}  // namespace quendal
