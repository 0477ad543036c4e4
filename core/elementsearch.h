// The editor's two searches over an opened detect file: SearchElements (one
// pattern after the other, with the optional inverse retry) and
// MultiSearchElements (all patterns in one pass). Both set each element row's
// strGefunden, the node pictures (1 found, 3 not found), write their status
// texts to a StatusSink and report to a Progress: per element (the single
// search) or per chunk of the file (the one-pass search), after a first
// report(0, nodes + 2). When progress answers false the search ends there.
// Hiding the progress at the end is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/elementtable.h"
#include "core/nearsearch.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/statusline.h"

namespace core {

struct SearchSummary {
  int found = 0;
  int elements = 0;
  bool ran = false;        // false: no elements known
  bool cancelled = false;  // ended early by the progress
};

// How a search went, or why its results were dropped: the fullflash changed
// while it was read (another program cut it short). Then the rows keep what
// they held before the search, and the status line says "Error: " and the
// failure's message.
using SearchResult = Result<SearchSummary>;

SearchResult SearchElements(ElementTable& table, NodeTree& tree, const std::string& strFilename,
                            bool searchInvers, StatusSink& status, const Progress& progress = {});

SearchResult MultiSearchElements(ElementTable& table, NodeTree& tree,
                                 const std::string& strFilename, StatusSink& status,
                                 const Progress& progress = {});

// The near matches of the element rows that a search left "no" (see
// nearsearch.h): entry i belongs to row i (entry 0 and the rows found, not
// searched, groups or without a near match hold nothing). Rows 1 to the
// tree's node count. Answering false to progress (bytes of the fullflash)
// ends it with the matches seen so far. A fullflash that cannot be read gives
// nothing; one that changes while it is read, the Status that says so.
// threads: as findNearMatches (nearsearch.h).
using NearMatches = std::vector<std::optional<NearMatch>>;
Result<NearMatches> NearSearchElements(const ElementTable& table, const NodeTree& tree,
                                       const std::string& strFilename, int sharePercent,
                                       const Progress& progress = {}, unsigned threads = 1);

// The text of a near match in the window: "near 0x2A8017, 3 bits differ"
// ("1 bit differs" for one).
std::string nearText(const NearMatch& match);

}  // namespace core
