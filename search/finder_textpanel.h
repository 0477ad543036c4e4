// The finder's text box: typing a text lists every hit of it under every
// shift of its character codes (offset, shift, and the text around the hit
// decoded with that shift), with their count, or says that there is none.
// Choosing a hit (a click, or Return on the list; Down in the box goes to
// the list) emits hitChosen, for the finder to show it. Return in the box
// starts the search without the delay. The search (texthits.h) runs in a worker thread a short
// delay after the last key, so typing never waits for a large fullflash; a
// newer text stops an older search, whose hits are then dropped.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "search/texthits.h"

class QLabel;
class QLineEdit;
class QModelIndex;
class QTimer;
class QTreeView;

namespace quendal {

class TextHitsModel;

class TextHitsPanel : public QWidget {
  Q_OBJECT

 public:
  // The pause after the last key before the search starts.
  static constexpr int kTypingDelayMs = 150;

  explicit TextHitsPanel(QWidget* parent = nullptr);
  ~TextHitsPanel() override;  // stops and waits for a running search
  TextHitsPanel(const TextHitsPanel&) = delete;
  TextHitsPanel& operator=(const TextHitsPanel&) = delete;

  // The fullflash to search; an empty span when none is open. The list is
  // emptied and, when the box holds a text, searched again at once.
  // REQUIRES: the bytes stay valid and unchanged until the next setImage()
  // or the panel's destruction (the owner keeps the mapping).
  void setImage(std::span<const uint8_t> image);

  // The hits listed now (those of the last search that finished), and
  // whether a search is waiting for the delay or running.
  const TextHits& found() const { return found_; }
  bool searching() const;

 signals:
  // A hit was chosen: its offset and the length of the text in bytes.
  void hitChosen(quint64 offset, int length);
  // The list now shows the hits of the text in the box.
  void searchFinished();
  // Sent by the worker thread: finished_ holds its hits.
  void workerFinished(QPrivateSignal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textChanged();
  void startSearch();
  void onWorkerFinished();
  void finishSearch(uint64_t generation, const std::string& codes, TextHits found);
  void stopWorker();
  void choose(const QModelIndex& index);

  QLineEdit* text_;
  QLabel* count_;
  QTreeView* list_;
  TextHitsModel* model_;
  QTimer* delay_;

  std::span<const uint8_t> image_;
  TextHits found_;
  size_t foundLength_ = 0;   // bytes of the text whose hits are listed
  uint64_t generation_ = 0;  // of the newest search; older results are dropped
  bool running_ = false;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  // A worker's hits, handed over under this lock (and not through the
  // queued call, whose payload no race checker sees guarded); emptied when
  // the worker is stopped.
  struct Finished {
    uint64_t generation;
    std::string codes;
    TextHits found;
  };
  std::mutex finishedMutex_;
  std::optional<Finished> finished_;
};

}  // namespace quendal
