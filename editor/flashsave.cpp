#include "editor/flashsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/atomicfile.h"
#include "core/detectfile.h"
#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/posixfile.h"
#include "editor/filemessage.h"
#include "imaging/raster.h"

namespace editor {

namespace {

using core::errnoText;

// A file that exists in any form (also unreadable, or a dangling link) must
// not be taken as a free companion name.
using core::pathTaken;

// The bytes WriteHexAt would put into the file for this hex string: one byte
// per pair, an odd last digit as a byte of its own value.
std::string bytesOfWrittenHex(const std::string& hex) {
  std::string bytes = core::hexToBytes(hex);
  if (hex.size() % 2 != 0) bytes.push_back(static_cast<char>(core::hexDigitValue(hex.back())));
  return bytes;
}

}  // namespace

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
  ranges.reserve(pieces.size() + 1);
  for (const WrittenPiece& p : pieces) ranges.emplace_back(p.offset, p.end());
  std::sort(ranges.begin(), ranges.end());
  ranges.emplace_back(size, size);

  constexpr size_t kChunk = size_t{64} * 1024;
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

namespace {

// One save's file names and how it reports: the steps below share them.
struct SaveJob {
  const std::string& fullflash;
  const std::string& target;
  core::StatusSink& status;
  bool inPlace = false;

  // A failed step: the status line says so, the error goes back.
  SaveResult failed(const std::string& message,
                    core::StatusCode code = core::StatusCode::Error) const {
    status.addStatus("Error saving " + target, true);
    return core::Status::Error(message, code);
  }
  SaveResult failedOnFile(const core::Status& s) const {
    return failed(namingFile(target, s.message(), fullflash));
  }
};

// Step 1: the files are there, and the fullflash is the one searched. A
// failure to report, or nothing when the save may go on.
std::optional<SaveResult> checkFiles(const SaveJob& job,
                                     const std::optional<FileStamp>& fullflashStamp) {
  if (!core::existFile(job.target) && (job.inPlace || !core::existFile(job.fullflash))) {
    job.status.addStatus("Error: " + job.target + " doesn't exist.", true);
    return core::Status::Error(job.target + ": " + errnoText(ENOENT), core::StatusCode::NotFound);
  }
  // The offsets were found in the fullflash as it was searched: one that
  // another program has since replaced or changed would get the pictures at
  // the wrong places, or a copy of other bytes altogether.
  if (fullflashStamp && core::existFile(job.fullflash) &&
      core::stampOf(job.fullflash) != fullflashStamp) {
    return job.failed(job.target + ": the fullflash " + job.fullflash +
                      " has changed since it was searched; open it again");
  }
  return std::nullopt;
}

// Step 1b, an empty tree: a save by button copies the fullflash before it
// finds nothing to write; the copy is still made, in one piece.
SaveResult saveNothing(const SaveJob& job) {
  if (!job.inPlace && job.fullflash != job.target) {
    std::vector<core::PatchPiece> none;
    if (core::Status s = core::patchCopyAtomically(job.fullflash, job.target, none); !s.ok())
      return job.failedOnFile(s);
  }
  job.status.addStatus("Warning: nothing to save.", true);
  SavedFlash nothing;
  nothing.nothingToSave = true;
  return nothing;
}

// Step 2: every found element's bytes and offset, in tree order, each with
// "saving " + label + "..." and "ok". An offset beyond 32 bits ends the
// save with nothing written: the caller reports it as an error of SaveFile,
// the status line as far as it got.
core::Status collectPieces(const core::ElementTable& table, const core::NodeTree& tree,
                           core::StatusSink& status, std::vector<WrittenPiece>& written) {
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
  return core::Status::Ok();
}

// Step 3: what the fullflash holds under each piece now.
core::Status readOriginals(const std::string& fullflash, std::vector<WrittenPiece>& written) {
  if (written.empty()) return core::Status::Ok();
  const core::FileDescriptor source = core::openForReading(fullflash);
  if (!source.valid()) return core::Status::Error(cannotRead(fullflash, errno));
  for (WrittenPiece& piece : written) {
    if (core::Status s =
            readAt(source.get(), fullflash, piece.offset, piece.bytes.size(), piece.original);
        !s.ok())
      return s;
  }
  return core::Status::Ok();
}

// Step 4: unchanged elements first, with the fullflash's own bytes, then the
// changed ones, which agree wherever they overlap: a change is never
// written over by an unchanged copy of the same picture, and an earlier
// save patched in place gets back the bytes of pictures changed since.
std::vector<core::PatchPiece> patchOrder(const std::vector<WrittenPiece>& written) {
  std::vector<core::PatchPiece> pieces;
  for (int pass = 0; pass < 2; ++pass) {
    for (const WrittenPiece& w : written) {
      if (w.changed() != (pass == 1)) continue;
      pieces.push_back({w.offset, w.bytes});
    }
  }
  return pieces;
}

// Step 5: the patched copy and the companion detect file, both prepared in
// full before either replaces anything.
SaveResult writeFiles(const SaveJob& job, const std::vector<core::PatchPiece>& pieces,
                      const core::ElementTable& table, const core::NodeTree& tree) {
  core::AtomicFile copy(job.target);
  core::Status s = copy.open();
  if (s.ok()) s = core::writePatchedCopy(copy, job.inPlace ? job.target : job.fullflash, pieces);
  if (!s.ok()) return job.failedOnFile(s);

  const std::string companionPath = companionDetectFileName(job.target);
  core::AtomicFile companion(companionPath);
  s = companion.open();
  if (s.ok()) s = companion.write(core::formatDetectFile(table, tree, core::DetectVariant::Editor));
  if (!s.ok()) return job.failed("detect file " + namingFile(companionPath, s.message()));

  if (s = copy.commit(); !s.ok()) return job.failedOnFile(s);
  if (s = companion.commit(); !s.ok()) {
    // Only the rename of a complete file can fail here: the pictures are in
    // place, their detect file is not, so the changes still count as unsaved.
    job.status.addStatus(job.target + " saved.", true);
    return core::Status::Error("detect file " + namingFile(companionPath, s.message()));
  }
  job.status.addStatus(job.target + " saved.", true);
  SavedFlash saved;
  saved.companionPath = companionPath;
  return saved;
}

}  // namespace

SaveResult saveFlash(const std::string& fullflash, const std::string& target,
                     const core::ElementTable& table, const core::NodeTree& tree,
                     core::StatusSink& status, const std::optional<FileStamp>& fullflashStamp,
                     SaveMode mode) {
  const SaveJob job{fullflash, target, status, mode == SaveMode::PatchInPlace};
  if (std::optional<SaveResult> refused = checkFiles(job, fullflashStamp)) return *refused;
  if (tree.count() == 0) return saveNothing(job);

  std::vector<WrittenPiece> written;
  if (core::Status s = collectPieces(table, tree, status, written); !s.ok()) return s;
  if (core::Status s = readOriginals(fullflash, written); !s.ok()) return job.failedOnFile(s);
  if (core::Status s = checkNoConflict(written); !s.ok()) return job.failed(s.message());
  if (job.inPlace) {
    if (core::Status s = checkIsCopyOf(target, fullflash, written); !s.ok()) {
      if (s.code() == core::StatusCode::Refused) return job.failed(s.message(), s.code());
      return job.failedOnFile(s);
    }
  }
  return writeFiles(job, patchOrder(written), table, tree);
}

QString savedMessage(const std::string& target, const std::string& companionPath) {
  return QStringLiteral("Changes in ") + QString::fromStdString(target) +
         QStringLiteral(" saved. Don't forget to run Grevlin's CRC Calculator.") +
         QStringLiteral("\r\n") + QStringLiteral("detect File for this File is ") +
         QString::fromStdString(companionPath);
}

}  // namespace editor
