// Where the elements of an opened detect file lie in a fullflash: the byte
// range of each element's first occurrence, as the search of all elements
// (MultiSearchElements) finds it, with the element's label. The windows tint
// these bytes, the picture scan leaves them out, and quendal-cli's strip
// marks them. Nothing here reads a file: the image is the caller's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/elementtable.h"

namespace core {

struct KnownRange {
  uint64_t offset = 0;  // of the element's first occurrence
  uint64_t length = 0;  // its pattern's length in bytes
  std::string label;    // the node's label bytes
};

// One range for every element node of the tree (a node that is no group,
// whose row by the variant's rule, rowOfNode, is an element row of the table)
// whose pattern (its hex string converted by hexToBytes) occurs in image; an
// element that is absent, or whose hex string is empty, has none. Elements
// with the same pattern each get their own range at the same offset, and
// ranges may overlap. Sorted by offset; at the same offset in tree order.
std::vector<KnownRange> knownElementRanges(const ElementTable& table, const NodeTree& tree,
                                           DetectVariant variant, std::span<const uint8_t> image);

}  // namespace core
