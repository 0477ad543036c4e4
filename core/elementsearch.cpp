#include "core/elementsearch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/flashfile.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"

namespace core {
namespace {

bool isOffset(const std::string& found) { return found.rfind("0x", 0) == 0; }

// Tree node i belongs to table row i; a tree larger than the table has no
// rows for its extra nodes.
int searchedRows(const NodeTree& tree) { return std::min(tree.count(), kMaxRows); }

std::string okText(int found, int elements) {
  return "ok (" + std::to_string(found) + "/" + std::to_string(elements) + ")";
}

// Gives every element row up to lastRow the picture its found text calls
// for. Only an offset counts as found: a row left "not searched yet" (the
// fullflash could not be read) keeps picture 4, so that nothing takes it for
// a located picture.
SearchSummary markRows(const ElementTable& table, NodeTree& tree, int lastRow) {
  SearchSummary summary;
  for (int i = 1; i <= lastRow; ++i) {
    const DetectEntry& entry = table.row(i);
    if (!entry.boolElement) continue;
    ++summary.elements;
    if (isOffset(entry.strGefunden)) {
      tree.node(i).picture = kPictureFound;
      ++summary.found;
    } else if (entry.strGefunden == kNotSearchedYet) {
      tree.node(i).picture = kPictureNotSearched;
    } else {
      tree.node(i).picture = kPictureNotFound;
    }
  }
  return summary;
}

// Why the fullflash read by a single search cannot be trusted: it changed
// while one element was searched, or between the searches of two elements.
std::string changeBetween(const std::string& path, const std::optional<FileStamp>& before) {
  const std::optional<FileStamp> after = stampOf(path);
  if (after == before) return {};
  return changedWhileReadText(path, !after || (before && after->size < before->size));
}

// What the rows held (found text, pattern), to put back when the fullflash
// changes under the search: every result would then be doubtful.
using HeldRows = std::vector<std::pair<std::string, std::string>>;

HeldRows holdRows(const ElementTable& table, int rows) {
  HeldRows held;
  held.reserve(static_cast<size_t>(rows));
  for (int i = 1; i <= rows; ++i)
    held.emplace_back(table.row(i).strGefunden, table.row(i).strErkennung);
  return held;
}

void putBack(ElementTable& table, HeldRows& held) {
  for (size_t i = 0; i < held.size(); ++i) {
    DetectEntry& entry = table.row(static_cast<int>(i) + 1);
    entry.strGefunden = std::move(held[i].first);
    entry.strErkennung = std::move(held[i].second);
  }
}

// Searches one element's picture, and its inverse when that is asked for
// and the picture is not found: the row then holds the picture as the
// fullflash stores it.
Result<std::string> findElement(DetectEntry& entry, const std::string& file, bool searchInvers) {
  Result<std::string> found = FindPattern(entry.strErkennung, file);
  if (found && *found == kNotFound && searchInvers) {
    std::string pattern = entry.strErkennung;
    std::string inverted = InvertHex(pattern);
    found = FindPattern(inverted, file);
    if (found && isOffset(*found)) entry.strErkennung = std::move(inverted);
  }
  return found;
}

}  // namespace

SearchResult SearchElements(ElementTable& table, NodeTree& tree, const std::string& strFilename,
                            bool searchInvers, StatusSink& status, const Progress& progress) {
  if (tree.count() == 0) {
    status.addStatus("no elements known", true);
    return SearchSummary{};
  }
  status.addStatus("searching elements...", true);
  const uint64_t total = static_cast<uint64_t>(tree.count()) + 2;
  bool going = keepGoing(progress, 0, total);

  const int rows = searchedRows(tree);
  HeldRows held = holdRows(table, rows);
  const std::optional<FileStamp> stamp = stampOf(strFilename);

  uint64_t reported = 0;
  int done = 0;
  bool cancelled = false;
  std::string error;
  for (int i = 1; i <= rows && error.empty(); ++i) {
    DetectEntry& entry = table.row(i);
    if (!entry.boolElement) continue;
    if (!going || !keepGoing(progress, ++reported, total)) {
      cancelled = true;
      break;
    }
    done = i;
    Result<std::string> found = findElement(entry, strFilename, searchInvers);
    if (found) {
      entry.strGefunden = std::move(found).value();
    } else {
      entry.strGefunden = std::string(kNotSearchedYet);
      error = found.status().message();
    }
  }
  if (error.empty() && !cancelled) error = changeBetween(strFilename, stamp);
  if (!error.empty()) {
    putBack(table, held);
    status.addStatus("Error: " + error, true);
    return Status::Error(std::move(error));
  }

  SearchSummary summary = markRows(table, tree, cancelled ? done : rows);
  summary.ran = true;
  summary.cancelled = cancelled;
  if (cancelled) return summary;
  status.addStatus(okText(summary.found, summary.elements), false);
  return summary;
}

SearchResult MultiSearchElements(ElementTable& table, NodeTree& tree,
                                 const std::string& strFilename, StatusSink& status,
                                 const Progress& progress) {
  if (tree.count() == 0) {
    status.addStatus("no elements known", true);
    return SearchSummary{};
  }
  status.addStatus("preloading...", true);
  if (!keepGoing(progress, 0, static_cast<uint64_t>(tree.count()) + 2)) {
    SearchSummary summary;
    summary.ran = true;
    summary.cancelled = true;
    return summary;
  }

  const int rows = searchedRows(tree);
  PatternSet set;
  set.resize(static_cast<size_t>(rows) + 1);
  for (int i = 1; i <= rows; ++i) {
    const DetectEntry& entry = table.row(i);
    if (!entry.boolElement) continue;
    set.strPattern[static_cast<size_t>(i)] = entry.strErkennung;
  }

  status.addStatus("searching elements...", true);
  bool cancelled = false;
  // The total leaves room for the rows' marking after the last byte.
  auto bytesRead = [&](uint64_t done, uint64_t total) {
    if (!keepGoing(progress, done, total + 10000)) cancelled = true;
    return !cancelled;
  };
  const Result<FoundOffsets> offsets = FindPatternSet(set, rows, strFilename, bytesRead);
  SearchSummary summary;
  summary.ran = true;
  if (!offsets) {
    // Results from a file cut short are wrong: the rows keep what they held.
    status.addStatus("Error: " + offsets.status().message(), true);
    return offsets.status();
  }
  if (cancelled) {
    // A search cut short proves no absence: the rows keep what they held.
    summary.cancelled = true;
    return summary;
  }

  // Every element row gets a result, an empty pattern too ("no"), and stays
  // an element row for the next search.
  for (int i = 1; i <= rows; ++i) {
    DetectEntry& entry = table.row(i);
    if (!entry.boolElement) continue;
    entry.strGefunden = foundText((*offsets)[static_cast<size_t>(i)]);
  }
  summary = markRows(table, tree, rows);
  summary.ran = true;
  status.addStatus(okText(summary.found, summary.elements), false);
  return summary;
}

Result<NearMatches> NearSearchElements(const ElementTable& table, const NodeTree& tree,
                                       const std::string& strFilename, int sharePercent,
                                       const Progress& progress, unsigned threads) {
  const int rows = searchedRows(tree);
  NearMatches matches(static_cast<size_t>(rows) + 1);
  std::vector<std::string> patterns(static_cast<size_t>(rows) + 1);
  bool any = false;
  for (int i = 1; i <= rows; ++i) {
    const DetectEntry& entry = table.row(i);
    if (tree.node(i).picture == kPictureGroup || entry.strGefunden != kNotFound) continue;
    patterns[static_cast<size_t>(i)] = hexToBytes(entry.strErkennung);
    any = any || maxDiffBytes(patterns[static_cast<size_t>(i)].size(), sharePercent) > 0;
  }
  MappedFile file;
  if (!any || !file.open(strFilename).ok()) return matches;
  matches = findNearMatches(file.bytes(), patterns, sharePercent, progress, threads);
  if (Status unchanged = file.checkUnchanged(); !unchanged.ok()) return unchanged;
  return matches;
}

std::string nearText(const NearMatch& match) {
  return "near " + hexOffset(match.offset) + ", " + std::to_string(match.bits) +
         (match.bits == 1 ? " bit differs" : " bits differ");
}

}  // namespace core
