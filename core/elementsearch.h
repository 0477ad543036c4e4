// The editor's two searches over an opened detect file: SearchElements (one
// pattern after the other, with the optional inverse retry) and
// MultiSearchElements (all patterns in one pass). Both set each element row's
// strGefunden, the node pictures (1 found, 3 not found) and report through a
// SearchObserver, which the window implements with its status line, progress
// bar and event pump, and the command line with plain text.
#pragma once

#include <cstdint>
#include <string>

#include "elementtable.h"

namespace core {

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // The editor's status line rule (overwrite or append).
  virtual void addStatus(const std::string& text, bool overwrite) = 0;
  virtual void showProgress(int64_t maximum) = 0;
  virtual void setProgress(int64_t value) = 0;
  virtual void hideProgress() = 0;
  // Lets the window handle its pending events. Returning false asks the
  // search to end at once (the window is closing).
  virtual bool pumpEvents() = 0;
};

struct SearchSummary {
  int found = 0;
  int elements = 0;
  bool ran = false;        // false: no elements known
  bool cancelled = false;  // ended early by pumpEvents()
  // Not empty when the fullflash changed while it was read (another program
  // cut it short): the rows keep what they held before the search, and the
  // status line says "Error: " and this text.
  std::string error;
};

SearchSummary SearchElements(ElementTable& table, NodeTree& tree, const std::string& strFilename,
                             bool searchInvers, SearchObserver& observer);

SearchSummary MultiSearchElements(ElementTable& table, NodeTree& tree,
                                  const std::string& strFilename, SearchObserver& observer);

// A status line kept as text by the editor's rule, for the command line and
// tests: overwrite replaces, otherwise appends.
class TextStatusLine : public SearchObserver {
 public:
  void addStatus(const std::string& text, bool overwrite) override;
  void showProgress(int64_t) override {}
  void setProgress(int64_t) override {}
  void hideProgress() override {}
  bool pumpEvents() override { return true; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace core
