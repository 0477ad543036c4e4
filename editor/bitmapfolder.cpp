#include "editor/bitmapfolder.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/atomicfile.h"
#include "core/detectfile.h"
#include "core/posixfile.h"
#include "editor/drawing.h"
#include "editor/filemessage.h"
#include "imaging/imageio.h"
#include "imaging/raster.h"

namespace editor {

namespace {

// A reason as part of a status text: "Is a directory" -> "is a directory",
// without a full stop of its own. A leading acronym keeps its capitals.
std::string asClause(std::string reason) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.size() >= 2 && std::isupper(static_cast<unsigned char>(reason[0])) &&
      std::islower(static_cast<unsigned char>(reason[1]))) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

std::string numberedBitmap(const std::string& folder, int n) {
  return folder + std::to_string(n) + ".bmp";
}

}  // namespace

QString pictureFileStem(const QString& label, int node) {
  QString stem;
  for (const QChar c : label) {
    const bool unfit = c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                       QStringLiteral(":*?\"<>|").contains(c);
    stem += unfit ? QLatin1Char('_') : c;
  }
  stem = stem.trimmed();
  while (stem.startsWith(QLatin1Char('.'))) stem.remove(0, 1);
  // Room for a number and the extension within a file name's 255 bytes.
  while (stem.toUtf8().size() > 200) stem.chop(1);
  stem = stem.trimmed();
  return stem.isEmpty() ? QString::number(node) : stem;
}

core::Status saveAll(const std::string& folder, const std::string& detectFile,
                     core::ElementTable& table, const core::NodeTree& tree, bool fast,
                     core::Surface& picSave, core::StatusSink& status,
                     const core::Progress& progress) {
  const int nodes = tree.count();
  if (nodes == 0) return core::Status::Ok();
  const uint64_t total = static_cast<uint64_t>(nodes) + 1;
  for (int n = 1; n <= nodes; ++n) {
    const std::string path = numberedBitmap(folder, n);
    status.addStatus("saving " + path + "...", true);
    if (!core::keepGoing(progress, static_cast<uint64_t>(n), total)) return core::Status::Ok();
    const int picture = tree.node(n).picture;
    // A near element is not found, and is saved as its own picture like one.
    if (picture == core::kPictureFound || picture == core::kPictureNotFound ||
        picture == core::kPictureNear) {
      const int row = core::rowOfNode(tree, n, core::DetectVariant::Editor);
      if (row >= 1 && row <= core::kMaxRows) {
        core::DetectEntry& entry = table.row(row);
        const DrawResult drawn =
            drawElementPicture(entry.strErkennung, entry.intZeilenumbruch, fast, picSave);
        if (!drawn.ok()) return core::Status::Error(path + ": " + drawn.status().message());
        // An element without bytes draws nothing; writing the box anyway
        // would export the previous element's picture under its number.
        if (*drawn == Drawn::Picture && picSave.height() > 0) {
          core::Status saved = core::saveBitmap(picSave, picSave.width(), picSave.height(), path);
          if (!saved.ok()) return core::Status::Error(namingFile(path, saved.message()));
        }
      }
    }
    status.addStatus("ok", false);
  }
  // Streamed, not held in memory whole; a failed copy leaves the old one.
  const std::string copy = folder + "erkennfile.txt";
  if (core::Status s = core::copyFileAtomically(detectFile, copy); !s.ok()) {
    return core::Status::Error(namingFile(copy, s.message(), detectFile));
  }
  return core::Status::Ok();
}

int LoadAllReport::count(core::StatusCode code) const {
  return static_cast<int>(std::count_if(items.begin(), items.end(), [code](const LoadAllItem& i) {
    return !i.status.ok() && i.status.code() == code;
  }));
}

namespace {

// One picture of Load All: the bitmap of item.path when it is there, is a
// picture and has the element's size; otherwise nothing, with item.status
// and the status line saying why. The type is looked at before the loader
// opens the file: a FIFO would make it wait for a writer.
std::optional<QImage> readBitmap(LoadAllItem& item, const core::DetectEntry& entry,
                                 core::StatusSink& status) {
  auto refuse = [&](core::StatusCode code, std::string reason, const std::string& shown) {
    item.status = core::Status::Error(std::move(reason), code);
    status.addStatus(shown, false);
    return std::nullopt;
  };
  const core::Status check = core::checkReadableFile(item.path);
  if (!check.ok() && check.code() == core::StatusCode::NotFound)
    return refuse(core::StatusCode::NotFound, "file not found", "error, file not found.");
  if (!check.ok())
    return refuse(core::StatusCode::Refused, check.message(),
                  "error, " + asClause(check.message()) + ".");
  core::Result<QImage> loaded = core::loadPictureFile(item.path);
  if (!loaded) {
    const std::string& why = loaded.status().message();
    const std::string reason = why.empty() ? "not a picture" : why;
    return refuse(core::StatusCode::Refused, reason, "error, " + asClause(reason) + ".");
  }
  const int rows = pictureRows(entry.strErkennung, entry.intZeilenumbruch);
  // Pictures are written in place at their offsets, so a bitmap of
  // another size must never change the element's byte count.
  if (entry.intZeilenumbruch <= 0 || loaded->width() != entry.intZeilenumbruch * 8 ||
      loaded->height() != rows) {
    return refuse(core::StatusCode::Refused,
                  "wrong size: the bitmap is " + std::to_string(loaded->width()) + " x " +
                      std::to_string(loaded->height()) + " pixels, the picture " +
                      std::to_string(std::max(0, entry.intZeilenumbruch * 8)) + " x " +
                      std::to_string(rows),
                  "error, wrong size.");
  }
  status.addStatus("ok", false);
  return std::move(*loaded);
}

}  // namespace

LoadAllReport loadAll(const std::string& folder, core::ElementTable& table,
                      const core::NodeTree& tree, core::Surface& picSave, core::StatusSink& status,
                      const core::Progress& progress) {
  LoadAllReport result;
  const int nodes = tree.count();
  if (nodes == 0) return result;
  const uint64_t total = static_cast<uint64_t>(nodes) + 1;
  for (int n = 1; n <= nodes; ++n) {
    if (!core::keepGoing(progress, static_cast<uint64_t>(n), total)) {
      result.cancelled = true;
      return result;
    }
    if (tree.node(n).picture == core::kPictureGroup) continue;
    const int row = core::rowOfNode(tree, n, core::DetectVariant::Editor);
    if (row < 1 || row > core::kMaxRows) continue;
    LoadAllItem& item = result.items.emplace_back();
    item.node = n;
    item.label = tree.node(n).text;
    item.path = numberedBitmap(folder, n);
    status.addStatus("loading " + item.path + "...", true);
    core::DetectEntry& entry = table.row(row);
    const std::optional<QImage> loaded = readBitmap(item, entry, status);
    if (!loaded) continue;
    picSave.setImage(*loaded);
    if (!core::keepGoing(progress, static_cast<uint64_t>(n), total)) {
      result.items.pop_back();  // not loaded, and not refused either
      result.cancelled = true;
      return result;
    }
    entry.strErkennung = core::surfaceToHex(picSave, picSave.width(), picSave.height());
    ++result.loaded;
  }
  return result;
}

std::string loadAllSummary(const LoadAllReport& result) {
  const size_t total = result.items.size();
  std::string text = "Load All: " + std::to_string(result.loaded) + " of " + std::to_string(total) +
                     (total == 1 ? " picture" : " pictures") + " loaded";
  if (const int missing = result.count(core::StatusCode::NotFound); missing > 0)
    text += ", " + std::to_string(missing) + " missing";
  if (const int refused = result.count(core::StatusCode::Refused); refused > 0)
    text += ", " + std::to_string(refused) + " refused";
  return text;
}

std::vector<std::string> notLoadedLines(const LoadAllReport& result, size_t maxLines) {
  std::vector<const LoadAllItem*> notLoaded;
  for (const LoadAllItem& item : result.items)
    if (!item.status.ok()) notLoaded.push_back(&item);
  const size_t shown = notLoaded.size() <= maxLines ? notLoaded.size() : maxLines - 1;
  std::vector<std::string> lines;
  for (size_t i = 0; i < shown; ++i) {
    const LoadAllItem& item = *notLoaded[i];
    const size_t slash = item.path.rfind('/');
    const std::string name = slash == std::string::npos ? item.path : item.path.substr(slash + 1);
    lines.push_back(item.label + " (" + name + "): " + item.status.message());
  }
  if (shown < notLoaded.size())
    lines.push_back("... and " + std::to_string(notLoaded.size() - shown) + " more");
  return lines;
}

}  // namespace editor
