// The bitmap to hex page ("bmb to hex"): a picture opened, repainted row by
// row as it is converted, and its hex text with the length label. The rules
// live in bitmaphex.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <optional>

#include "core/flashfile.h"
#include "imaging/imageio.h"
#include "imaging/raster.h"
#include "search/bitmaphex.h"
#include "search/mainform.h"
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
    // A file that is no picture, or one cut off, is refused with the reason;
    // the box, the text and the picture stay as they were.
    const core::Result<QImage> picture = core::loadPicture(*path);
    if (!picture) {
      showMessage(QStringLiteral("The picture ") + *path + QStringLiteral(" could not be read: ") +
                  QString::fromStdString(picture.status().message()));
      return;
    }
    job_ = Job::BitmapConversion;
    bmpCancelled_ = false;
    bmptohexPicture->surface().setImage(*picture);
    bmptohexPicture->resize(picture->size());
    bmptohexPicture->update();
    SearchBar->setRange(0, std::max(1, picture->height()));
    SearchBar->setValue(0);
    SearchBar->show();
    updateControls();
    run.pump();
    if (run.gone()) return;

    // The conversion works on a copy and shows each finished row in the box,
    // so the window can go on handling events (or be closed, or cancel it)
    // meanwhile.
    core::Surface work;
    work.setImage(bmptohexPicture->surface().image());
    const auto going = [&] { return !run.stopped() && !bmpCancelled_; };
    const std::string hex =
        !going() ? std::string() : bitmapToHex(work, [&](uint64_t rowsDone, uint64_t) {
          if (!going()) return false;
          const int y = static_cast<int>(rowsDone) - 1;
          core::bitBlt(bmptohexPicture->surface(), 0, y, work.width(), 1, work, 0, y);
          bmptohexPicture->update();
          SearchBar->setValue(static_cast<int>(rowsDone));
          return run.pump() && going();
        });
    if (run.gone()) return;
    job_ = Job::None;
    SearchBar->hide();
    updateControls();
    // Closed or cancelled during the conversion: it ended unfinished and
    // gives nothing; the text keeps what it held.
    if (!going()) return;
    // One setting of the text: the box lays a long one out once.
    setBoxText(TXToutHex, trimToPictureRows(QString::fromLatin1(hex), bmptohexPicture->width()));
    return;
  }
  setBoxText(TXToutHex, trimToPictureRows(boxText(TXToutHex), bmptohexPicture->width()));
}

void MainForm::cmdCancelBmp_Click() {
  if (job_ == Job::BitmapConversion) bmpCancelled_ = true;
}

void MainForm::TXToutHex_Change() { lblLen->setText(lengthText(boxText(TXToutHex).size())); }

}  // namespace quendal
