#include "search/knownranges.h"

#include <algorithm>
#include <utility>

#include "core/mathconv.h"
#include "core/patternsearch.h"

namespace core {

std::vector<KnownRange> knownElementRanges(const ElementTable& table, const NodeTree& tree,
                                           DetectVariant variant, std::span<const uint8_t> image) {
  // Searcher index k belongs to node nodeOf[k]; the searcher searches each
  // distinct pattern once and skips the empty ones.
  std::vector<std::string> patterns;
  std::vector<int> nodeOf;
  for (int pos = 1; pos <= tree.count(); ++pos) {
    if (tree.node(pos).picture == kPictureGroup) continue;
    const int row = rowOfNode(tree, pos, variant);
    if (row < 1 || row > kMaxRows || !table.row(row).boolElement) continue;
    patterns.push_back(hexToBytes(table.row(row).strErkennung));
    nodeOf.push_back(pos);
  }
  std::vector<uint64_t> lengths(patterns.size());
  for (size_t k = 0; k < patterns.size(); ++k) lengths[k] = patterns[k].size();

  MultiPatternSearcher searcher(std::move(patterns));
  searcher.scan(image, 0, image.size());
  std::vector<KnownRange> ranges;
  for (size_t k = 0; k < nodeOf.size(); ++k) {
    const int64_t at = searcher.offsetOf(k);
    if (at < 0) continue;
    ranges.push_back(KnownRange{static_cast<uint64_t>(at), lengths[k], tree.node(nodeOf[k]).text});
  }
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const KnownRange& a, const KnownRange& b) { return a.offset < b.offset; });
  return ranges;
}

}  // namespace core
