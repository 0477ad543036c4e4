// The hex string search page ("txtSearch"): the list of candidates of a
// text, and their search in the fullflash with one message per hit. The
// rules live in textsearch.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <algorithm>
#include <climits>

#include "search/mainform.h"
#include "search/textsearch.h"

namespace quendal {

void MainForm::cmdMoeglichkeiten_Click() {
  ListMoeglichkeiten->clear();
  candidates_ = makeCandidates(txtSearchText->text());
  for (const Candidate& candidate : candidates_)
    ListMoeglichkeiten->addItem(QString::fromLatin1(candidate.hex));
}

void MainForm::cmdtxtSuchen_Click() {
  // One job at a time: a click that arrives while another job (or this
  // search) pumps events does not start a search inside it.
  if (job_ != Job::None || ListMoeglichkeiten->count() == 0) return;
  job_ = Job::HexSearch;
  updateControls();
  const std::vector<Candidate> candidates = candidates_;
  const ui::JobGuard::Run run = jobGuard_.run();
  bool barShown = false;
  const auto progress = [&](uint64_t done, uint64_t total) {
    if (run.stopped()) return false;
    const uint64_t unit = total / INT_MAX + 1;
    if (!barShown) {
      SearchBar->setRange(0, static_cast<int>(total / unit));
      SearchBar->show();
      barShown = true;
    }
    SearchBar->setValue(static_cast<int>(std::min(done, total) / unit));
    return run.pump();
  };
  const core::Result<std::vector<std::string>> results =
      searchCandidatesInFile(candidates, toLocalPath(strFullflash), flags_.boolRunning, progress);
  if (run.gone()) return;
  if (barShown) SearchBar->hide();
  if (!results.ok()) {
    // One box that says why, instead of one "noch nicht gesucht" a candidate.
    showMessage(QString::fromLocal8Bit(results.status().message()));
    job_ = Job::None;
    updateControls();
    return;
  }

  for (const std::string& result : *results) {
    if (run.stopped()) break;
    if (result != kResultNotFound) showMessage(QString::fromStdString(result));
    if (run.gone()) return;
    run.pump();
    if (run.gone()) return;
  }
  job_ = Job::None;
  updateControls();
}

}  // namespace quendal
