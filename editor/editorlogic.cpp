#include "editorlogic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "atomicfile.h"
#include "detectfile.h"
#include "flashfile.h"
#include "imageio.h"
#include "mathconv.h"
#include "posixfile.h"
#include "raster.h"

namespace editor {

namespace {

// Designed sizes of the preview boxes, in twips.
constexpr int kOutPicWidth = 2055;
constexpr int kOutPicHeight = 3255;
constexpr int kTestPictureWidth = 1815;
constexpr int kTestPictureHeight = 3015;

// PutLine addresses rows with a 16-bit offset.
constexpr int kMaxSlowRows = 32767;

// The hex digits the preview walks: whole pairs only.
size_t pictureBytes(const std::string& hex) { return hex.size() / 2; }

bool isBlankOnly(const std::string& hex) {
  return std::all_of(hex.begin(), hex.end(), [](char c) { return c == ' '; });
}

// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double value) { return static_cast<int>(core::roundHalfEven(value)); }

using core::errnoText;

// The message of a failed file operation always names a file; add ours when
// the cause alone came back.
std::string namingFile(const std::string& path, const std::string& cause,
                       const std::string& otherPath = std::string()) {
  if (cause.find(path) != std::string::npos) return cause;
  if (!otherPath.empty() && cause.find(otherPath) != std::string::npos) return cause;
  return path + ": " + cause;
}

// The bytes WriteHexAt would put into the file for this hex string: one byte
// per pair, an odd last digit as a byte of its own value.
std::string bytesOfWrittenHex(const std::string& hex) {
  std::string bytes = core::hexToBytes(hex);
  if (hex.size() % 2 != 0) bytes.push_back(static_cast<char>(core::hexDigitValue(hex.back())));
  return bytes;
}

// Rows of a picture of this many hex digits; 0 when the width is unusable.
int pictureRows(const std::string& hex, int16_t bytesPerRow) {
  if (bytesPerRow <= 0) return 0;
  return static_cast<int>(pictureBytes(hex) / static_cast<size_t>(bytesPerRow));
}

// A file that exists in any form (also unreadable, or a dangling link) must
// not be taken as a free companion name.
using core::pathTaken;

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

DrawResult drawElementPicture(std::string& hex, int16_t bytesPerRow, bool fast,
                              core::Surface& picSave) {
  if (isBlankOnly(hex)) return Drawn::Nothing;
  if (bytesPerRow <= 0)
    return core::Status::Error("invalid row width " + std::to_string(bytesPerRow));
  const int width = bytesPerRow * 8;
  const int rows = pictureRows(hex, bytesPerRow);
  // The limit of the picture loader: anything larger could not come back
  // through Load All, and a hostile detect file must not exhaust memory.
  if (static_cast<int64_t>(width) * rows > core::kMaxPicturePixels) {
    return core::Status::Error("picture too large (" + std::to_string(width) + " x " +
                               std::to_string(rows) + " pixels)");
  }
  picSave.resize(width, rows, core::kWhite);

  if (fast) {
    if (core::Status s = core::DrawPatternFast(hex, bytesPerRow, picSave); !s.ok()) return s;
    return Drawn::Picture;
  }

  if (rows > kMaxSlowRows) {
    return core::Status::Error("Overflow: more than " + std::to_string(kMaxSlowRows) +
                               " rows to draw line by line");
  }
  const size_t rowBytes = static_cast<size_t>(bytesPerRow);
  std::string line;
  line.reserve(rowBytes);
  int16_t r = 0;
  const size_t pairs = pictureBytes(hex);
  for (size_t i = 0; i < pairs; ++i) {
    line.push_back(static_cast<char>(core::hexPairToByte(hex[2 * i], hex[2 * i + 1])));
    if (line.size() == rowBytes) {
      core::PutLine(line, r, picSave, core::kWhite);
      ++r;
      line.clear();
    }
  }
  return Drawn::Picture;
}

PreviewGeometry previewGeometry(int widthTwips, int heightTwips, bool zoom, double twipsX,
                                double twipsY, QSize grown) {
  PreviewGeometry g;
  if (twipsX <= 0) twipsX = 15;
  if (twipsY <= 0) twipsY = 15;
  const int growX = static_cast<int>(std::lround(std::max(0, grown.width()) * twipsX));
  const int growY = static_cast<int>(std::lround(std::max(0, grown.height()) * twipsY));
  const int outPicWidth = kOutPicWidth + growX;
  const int outPicHeight = kOutPicHeight + growY;
  const int testPictureWidth = kTestPictureWidth + growX;
  const int testPictureHeight = kTestPictureHeight + growY;
  const double w = widthTwips;
  const double h = heightTwips;
  if (zoom && (heightTwips > outPicHeight || widthTwips > outPicWidth)) {
    if (widthTwips > heightTwips) {
      g.outPicWidthTwips = outPicWidth;
      g.outPicHeightTwips = static_cast<int>(std::lround(h * outPicWidth / w));
    } else {
      g.outPicHeightTwips = outPicHeight;
      g.outPicWidthTwips = static_cast<int>(std::lround(w * outPicHeight / h));
    }
    // A picture without height is not scaled at all.
    const int percent = heightTwips > 0 ? roundHalfEven(g.outPicHeightTwips / h * 100.0) : 100;
    g.caption = QStringLiteral("preview [%1%]").arg(percent);
  } else {
    g.outPicWidthTwips = widthTwips;
    g.outPicHeightTwips = heightTwips;
    g.caption = QStringLiteral("preview [100%]");
  }
  if (!zoom) {
    if (widthTwips > testPictureWidth) {
      g.horizontalMax = roundHalfEven((widthTwips - testPictureWidth) / twipsX);
    }
    if (heightTwips > testPictureHeight) {
      g.verticalMax = roundHalfEven((heightTwips - testPictureHeight) / twipsY);
    }
  }
  return g;
}

std::string replacementHex(const QImage& picture, int16_t bytesPerRow, int rows,
                           core::Surface& picSave, core::ColorRef background) {
  if (bytesPerRow <= 0 || rows <= 0) return std::string();
  const int width = bytesPerRow * 8;
  if (!picture.isNull()) {
    core::Surface loaded;
    loaded.setImage(picture);
    picSave.resize(width, rows, background);
    core::bitBlt(picSave, 0, 0, std::min(width, loaded.width()), std::min(rows, loaded.height()),
                 loaded, 0, 0);
  } else if (picSave.width() != width || picSave.height() != rows) {
    // The box takes the element's size; what it showed stays at the top-left.
    core::Surface previous(width, rows, background);
    core::bitBlt(previous, 0, 0, std::min(width, picSave.width()), std::min(rows, picSave.height()),
                 picSave, 0, 0);
    picSave = std::move(previous);
  }
  return core::surfaceToHex(picSave, width, rows);
}

std::string companionDetectFileName(const std::string& savePath) {
  for (uint64_t n = 1;; ++n) {
    std::string name = savePath + "_" + std::to_string(n) + ".txt";
    if (!pathTaken(name)) return name;
  }
}

std::vector<SaveElement> writtenElements(const core::ElementTable& table,
                                         const core::NodeTree& tree) {
  std::vector<SaveElement> elements;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    if (node.picture != core::kPictureFound) continue;
    const int row = core::rowOfNode(tree, pos, core::DetectVariant::Editor);
    if (row < 1 || row > core::kMaxRows) continue;
    const core::DetectEntry& entry = table.row(row);
    SaveElement element;
    element.row = row;
    element.label = node.text;
    element.hex = entry.strErkennung;
    const std::string_view found = entry.strGefunden;
    element.offset = static_cast<uint64_t>(
        static_cast<uint32_t>(core::HexToLong(found.size() > 2 ? found.substr(2) : "")));
    elements.push_back(std::move(element));
  }
  return elements;
}

namespace {

// One found element of a save: its bytes now, and what the fullflash holds
// over the same range (shorter where the range passes the fullflash's end).
struct WrittenPiece {
  std::string label;
  uint64_t offset = 0;
  std::string bytes;
  std::string original;
  bool changed() const { return bytes != original; }
  uint64_t end() const { return offset + bytes.size(); }
};

std::string cannotRead(const std::string& path, int error) {
  return "cannot read '" + path + "': " + errnoText(error);
}

// Reads up to length bytes at offset; fewer at the end of the file.
core::Status readAt(int fd, const std::string& path, uint64_t offset, size_t length,
                    std::string& out) {
  out.assign(length, '\0');
  size_t filled = 0;
  while (filled < length) {
    const ssize_t n =
        ::pread(fd, out.data() + filled, length - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Status::Error(cannotRead(path, errno));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  out.resize(filled);
  return core::Status::Ok();
}

std::string describePiece(const WrittenPiece& piece) {
  return "\"" + piece.label + "\" at " + core::hexOffset(piece.offset);
}

// Two changed pieces that put different bytes at one offset: the save cannot
// hold both, and whichever it wrote last would silently undo the other. An
// error naming the first two such pieces; ok when there are none.
core::Status checkNoConflict(const std::vector<WrittenPiece>& pieces) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].changed() && !pieces[i].bytes.empty()) changed.push_back(i);
  std::stable_sort(changed.begin(), changed.end(),
                   [&](size_t a, size_t b) { return pieces[a].offset < pieces[b].offset; });
  for (size_t i = 0; i < changed.size(); ++i) {
    const WrittenPiece& a = pieces[changed[i]];
    for (size_t j = i + 1; j < changed.size() && pieces[changed[j]].offset < a.end(); ++j) {
      const WrittenPiece& b = pieces[changed[j]];
      const uint64_t from = b.offset;
      const uint64_t to = std::min(a.end(), b.end());
      if (a.bytes.compare(from - a.offset, to - from, b.bytes, 0, to - from) == 0) continue;
      const WrittenPiece& first = changed[i] < changed[j] ? a : b;
      const WrittenPiece& second = changed[i] < changed[j] ? b : a;
      return core::Status::Error(
          "the pictures " + describePiece(first) + " and " + describePiece(second) +
          " were changed differently where they overlap; nothing was written");
    }
  }
  return core::Status::Ok();
}

// An earlier save may be patched in place only when it is the fullflash with
// other pictures: the same size, the same bytes everywhere outside the found
// elements. A save made from another fullflash would otherwise get these
// pictures at offsets that mean nothing to it. Refused with the reason when
// target is no such copy; an error when either file cannot be read.
core::Status checkIsCopyOf(const std::string& target, const std::string& fullflash,
                           const std::vector<WrittenPiece>& pieces) {
  const core::FileDescriptor a = core::openForReading(target);
  if (!a.valid()) return core::Status::Error(cannotRead(target, errno));
  const core::FileDescriptor b = core::openForReading(fullflash);
  if (!b.valid()) return core::Status::Error(cannotRead(fullflash, errno));
  struct stat sa, sb;
  if (::fstat(a.get(), &sa) != 0) return core::Status::Error(cannotRead(target, errno));
  if (::fstat(b.get(), &sb) != 0) return core::Status::Error(cannotRead(fullflash, errno));
  const std::string notACopy = target + " was not saved from the opened fullflash " + fullflash;
  if (sa.st_size != sb.st_size) {
    return core::Status::Error(notACopy + ": it has " + std::to_string(sa.st_size) +
                                   " bytes, the fullflash " + std::to_string(sb.st_size) + ".",
                               core::StatusCode::Refused);
  }
  const uint64_t size = static_cast<uint64_t>(sa.st_size);

  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (const WrittenPiece& p : pieces) ranges.emplace_back(p.offset, p.end());
  std::sort(ranges.begin(), ranges.end());
  ranges.emplace_back(size, size);

  constexpr size_t kChunk = 64 * 1024;
  std::string x, y;
  uint64_t pos = 0;
  for (const auto& [from, to] : ranges) {
    const uint64_t gapEnd = std::min(from, size);
    while (pos < gapEnd) {
      const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunk, gapEnd - pos));
      if (core::Status s = readAt(a.get(), target, pos, length, x); !s.ok()) return s;
      if (core::Status s = readAt(b.get(), fullflash, pos, length, y); !s.ok()) return s;
      if (x.size() != length || y.size() != length)
        return core::Status::Error(cannotRead(x.size() != length ? target : fullflash, EIO));
      const auto differ = std::mismatch(x.begin(), x.end(), y.begin());
      if (differ.first != x.end()) {
        return core::Status::Error(
            notACopy + ": the two differ at " +
                core::hexOffset(pos + static_cast<uint64_t>(differ.first - x.begin())) +
                ", outside the pictures.",
            core::StatusCode::Refused);
      }
      pos += length;
    }
    pos = std::max(pos, to);
  }
  return core::Status::Ok();
}

}  // namespace

core::Status checkSaveOf(const std::string& target, const std::string& fullflash,
                         const core::ElementTable& table, const core::NodeTree& tree) {
  std::vector<WrittenPiece> pieces;
  try {
    for (const SaveElement& element : writtenElements(table, tree)) {
      WrittenPiece piece;
      piece.offset = element.offset;
      piece.bytes.assign(element.hex.size() / 2, '\0');  // only the range counts here
      pieces.push_back(std::move(piece));
    }
  } catch (const core::MathError& e) {
    return core::Status::Error(e.what(), core::StatusCode::Overflow);
  }
  return checkIsCopyOf(target, fullflash, pieces);
}

std::string freshSaveName(const std::string& fullflash) {
  const size_t slash = fullflash.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : fullflash.substr(0, slash + 1);
  const std::string name = fullflash.substr(folder.size());
  // A leading dot begins a hidden name, not an extension.
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && dot > 0;
  return freshName(folder, (hasExt ? name.substr(0, dot) : name) + "_patched",
                   hasExt ? name.substr(dot) : std::string());
}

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

SaveResult saveFlash(const std::string& fullflash, const std::string& target,
                     const core::ElementTable& table, const core::NodeTree& tree,
                     core::StatusSink& status, const std::optional<FileStamp>& fullflashStamp,
                     SaveMode mode) {
  auto failed = [&](const std::string& message,
                    core::StatusCode code = core::StatusCode::Error) -> SaveResult {
    status.addStatus("Error saving " + target, true);
    return core::Status::Error(message, code);
  };
  const bool inPlace = mode == SaveMode::PatchInPlace;
  if (!core::existFile(target) && (inPlace || !core::existFile(fullflash))) {
    status.addStatus("Error: " + target + " doesn't exist.", true);
    return core::Status::Error(target + ": " + errnoText(ENOENT), core::StatusCode::NotFound);
  }
  // The offsets were found in the fullflash as it was searched: one that
  // another program has since replaced or changed would get the pictures at
  // the wrong places, or a copy of other bytes altogether.
  if (fullflashStamp && core::existFile(fullflash) && core::stampOf(fullflash) != fullflashStamp) {
    return failed(target + ": the fullflash " + fullflash +
                  " has changed since it was searched; open it again");
  }

  if (tree.count() == 0) {
    // A save by button copies the fullflash before it finds nothing to
    // write; the copy is still made, in one piece.
    if (!inPlace && fullflash != target) {
      std::vector<core::PatchPiece> none;
      if (core::Status s = core::patchCopyAtomically(fullflash, target, none); !s.ok())
        return failed(namingFile(target, s.message(), fullflash));
    }
    status.addStatus("Warning: nothing to save.", true);
    SavedFlash nothing;
    nothing.nothingToSave = true;
    return nothing;
  }

  std::vector<WrittenPiece> written;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    const core::TreeNode& node = tree.node(pos);
    if (node.picture != core::kPictureFound) continue;
    const int row = core::rowOfNode(tree, pos, core::DetectVariant::Editor);
    if (row < 1 || row > core::kMaxRows) continue;
    status.addStatus("saving " + node.text + "...", true);
    const core::DetectEntry& entry = table.row(row);
    const std::string_view found = entry.strGefunden;
    WrittenPiece piece;
    piece.label = node.text;
    // An offset beyond 32 bits ends the save with nothing written: the
    // caller reports it as an error of SaveFile, the status line as far as
    // it got.
    try {
      piece.offset =
          static_cast<uint32_t>(core::HexToLong(found.size() > 2 ? found.substr(2) : ""));
    } catch (const core::MathError& e) {
      return core::Status::Error(e.what(), core::StatusCode::Overflow);
    }
    piece.bytes = bytesOfWrittenHex(entry.strErkennung);
    written.push_back(std::move(piece));
    status.addStatus("ok", false);
  }

  if (!written.empty()) {
    const core::FileDescriptor source = core::openForReading(fullflash);
    if (!source.valid()) return failed(namingFile(target, cannotRead(fullflash, errno), fullflash));
    for (WrittenPiece& piece : written) {
      if (core::Status s =
              readAt(source.get(), fullflash, piece.offset, piece.bytes.size(), piece.original);
          !s.ok())
        return failed(namingFile(target, s.message(), fullflash));
    }
  }
  if (core::Status s = checkNoConflict(written); !s.ok()) return failed(s.message());

  if (inPlace) {
    if (core::Status s = checkIsCopyOf(target, fullflash, written); !s.ok()) {
      if (s.code() == core::StatusCode::Refused) return failed(s.message(), s.code());
      return failed(namingFile(target, s.message(), fullflash));
    }
  }

  // Unchanged elements first, with the fullflash's own bytes, then the
  // changed ones, which agree wherever they overlap: a change is never
  // written over by an unchanged copy of the same picture, and an earlier
  // save patched in place gets back the bytes of pictures changed since.
  std::vector<core::PatchPiece> pieces;
  for (int pass = 0; pass < 2; ++pass) {
    for (const WrittenPiece& w : written) {
      if (w.changed() != (pass == 1)) continue;
      pieces.push_back({w.offset, w.bytes});
    }
  }

  // Both files are prepared in full before either replaces anything.
  core::AtomicFile copy(target);
  core::Status s = copy.open();
  if (s.ok()) s = core::writePatchedCopy(copy, inPlace ? target : fullflash, pieces);
  if (!s.ok()) return failed(namingFile(target, s.message(), fullflash));

  const std::string companionPath = companionDetectFileName(target);
  core::AtomicFile companion(companionPath);
  s = companion.open();
  if (s.ok()) s = companion.write(core::formatDetectFile(table, tree, core::DetectVariant::Editor));
  if (!s.ok()) return failed("detect file " + namingFile(companionPath, s.message()));

  if (s = copy.commit(); !s.ok()) return failed(namingFile(target, s.message(), fullflash));
  if (s = companion.commit(); !s.ok()) {
    // Only the rename of a complete file can fail here: the pictures are in
    // place, their detect file is not, so the changes still count as unsaved.
    status.addStatus(target + " saved.", true);
    return core::Status::Error("detect file " + namingFile(companionPath, s.message()));
  }
  status.addStatus(target + " saved.", true);
  SavedFlash saved;
  saved.companionPath = companionPath;
  return saved;
}

QString savedMessage(const std::string& target, const std::string& companionPath) {
  return QStringLiteral("Changes in ") + QString::fromStdString(target) +
         QStringLiteral(" saved. Don't forget to run Grevlin's CRC Calculator.") +
         QStringLiteral("\r\n") + QStringLiteral("detect File for this File is ") +
         QString::fromStdString(companionPath);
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
    if (picture == core::kPictureFound || picture == core::kPictureNotFound) {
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
    auto refuse = [&](core::StatusCode code, std::string reason, const std::string& shown) {
      item.status = core::Status::Error(std::move(reason), code);
      status.addStatus(shown, false);
    };

    // The type is looked at before the loader opens the file: a FIFO would
    // make it wait for a writer.
    const core::Status check = core::checkReadableFile(item.path);
    if (!check.ok() && check.code() == core::StatusCode::NotFound) {
      refuse(core::StatusCode::NotFound, "file not found", "error, file not found.");
      continue;
    }
    if (!check.ok()) {
      refuse(core::StatusCode::Refused, check.message(),
             "error, " + asClause(check.message()) + ".");
      continue;
    }
    const core::Result<QImage> loaded = core::loadPictureFile(item.path);
    if (!loaded) {
      const std::string& why = loaded.status().message();
      const std::string reason = why.empty() ? "not a picture" : why;
      refuse(core::StatusCode::Refused, reason, "error, " + asClause(reason) + ".");
      continue;
    }
    core::DetectEntry& entry = table.row(row);
    const int rows = pictureRows(entry.strErkennung, entry.intZeilenumbruch);
    // Pictures are written in place at their offsets, so a bitmap of
    // another size must never change the element's byte count.
    if (entry.intZeilenumbruch <= 0 || loaded->width() != entry.intZeilenumbruch * 8 ||
        loaded->height() != rows) {
      refuse(core::StatusCode::Refused,
             "wrong size: the bitmap is " + std::to_string(loaded->width()) + " x " +
                 std::to_string(loaded->height()) + " pixels, the picture " +
                 std::to_string(std::max(0, entry.intZeilenumbruch * 8)) + " x " +
                 std::to_string(rows),
             "error, wrong size.");
      continue;
    }
    status.addStatus("ok", false);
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
