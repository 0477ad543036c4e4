// The save that the kill tests interrupt: a fullflash of 6 MiB and a detect
// table of many found elements spread over it, made the same way by the
// saving process and by the test that checks what it left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/detectfile.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "testing/hostile_support.h"

namespace victim {

inline constexpr uint64_t kFlashSize = 6291456;
inline constexpr int kElements = 1500;
inline constexpr int16_t kRowWidth = 8;

struct Piece {
  uint64_t offset;
  std::string bytes;
};

inline std::vector<Piece> pieces() {
  std::vector<Piece> out;
  for (int k = 0; k < kElements; ++k) {
    const uint64_t offset =
        4096ull * static_cast<uint64_t>(k) + static_cast<uint64_t>(k * 37 % 1000);
    const size_t length = static_cast<size_t>(kRowWidth) * static_cast<size_t>(2 + k % 30);
    out.push_back({offset, hostile::noise(length, 1000u + static_cast<uint32_t>(k))});
  }
  return out;
}

// The opened fullflash.
inline std::string sourceBytes() { return hostile::noise(kFlashSize, 2); }

// What the target holds after a complete save.
inline std::string savedBytes() {
  std::string bytes = sourceBytes();
  for (const Piece& p : pieces()) bytes.replace(p.offset, p.bytes.size(), p.bytes);
  return bytes;
}

// The table after a search that found every element: row 1 a group, row
// k + 2 element k with the new picture, found at its offset.
inline void buildTable(core::ElementTable& table, core::NodeTree& tree) {
  tree.clear();
  tree.appendNode(0, "c 1", "pictures", core::kPictureGroup);
  table.row(1).boolElement = false;
  int row = 1;
  for (const Piece& p : pieces()) {
    ++row;
    tree.appendNode(1, "", "picture " + std::to_string(row), core::kPictureFound);
    core::DetectEntry& entry = table.row(row);
    entry.strErkennung = core::bytesToHex(p.bytes);
    entry.intZeilenumbruch = kRowWidth;
    entry.strGefunden = core::hexOffset(p.offset);
    entry.boolElement = true;
  }
  table.intRowCount = static_cast<int16_t>(row);
}

// The companion detect file of a complete save.
inline std::string companionText() {
  core::ElementTable table;
  core::NodeTree tree;
  buildTable(table, tree);
  return core::formatDetectFile(table, tree, core::DetectVariant::Editor);
}

}  // namespace victim
