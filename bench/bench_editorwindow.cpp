// Sorvane's window as a user drives it, on a 64 MiB flash-like image and a
// detect file of 5000 records (100 groups of 49 pictures): "open fullflash"
// and "open detect file" through their dialogs (a scripted prompter answers
// them), then a click on "Search". Timed from the click until the tree and
// the status line are final, the pending events (the repaint) handled:
//   - the "open detect file" click alone: the read and the 5000 tree items;
//   - the "Search" click on a tree fresh from the detect file;
//   - both clicks one after the other, the user's whole wait.
// Before timing, every element's found text and node picture, the tree's
// items and the status line are checked against a plain memmem loop.
//
//   bench_editorwindow [benchmark flags]     e.g. taskset -c 0,1 bench_editorwindow
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/flashimage.h"
#include "bench/ratiotable.h"
#include "core/elementtable.h"
#include "core/mathconv.h"
#include "core/patternsearch.h"
#include "editor/mainform.h"
#include "imaging/settingsstore.h"
#include "testing/scriptedprompter.h"

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 49;  // 100 group nodes + 4900 elements = 5000 records

struct Job {
  std::string image;
  std::string detect;
  // Per tree node (1-based, index 0 unused): the found text and the node
  // picture that the search must leave, by memmem.
  std::vector<std::string> found;
  std::vector<int> pictures;
  std::vector<std::string> labels;
  std::string status;  // the status line after the search
  ~Job() {
    std::remove(image.c_str());
    std::remove(detect.c_str());
  }
};

Job makeJob() {
  const bench::FlashImage flash =
      bench::makeFlashImage(bench::smokeScaled(size_t(64) << 20), kGroups * kPerGroup, 3);
  Job job;
  job.image = bench::writeTempImage(flash, "bench-editorwindow");
  job.detect = job.image + ".detect.txt";
  const std::vector<int64_t> offsets = bench::firstOffsets(flash.bytes, flash.pictures);
  std::ofstream out(job.detect, std::ios::binary);
  job.found.emplace_back();
  job.pictures.push_back(0);
  job.labels.emplace_back();
  int found = 0;
  size_t picture = 0;
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "Group " + std::to_string(g + 1);
    out << "\"[" << group << "]\"\r\n";
    job.found.emplace_back();
    job.pictures.push_back(core::kPictureGroup);
    job.labels.push_back(group);
    for (int e = 0; e < kPerGroup; ++e, ++picture) {
      const std::string& bytes = flash.pictures[picture];
      // A row width that divides the picture, as real detect files give.
      int width = 1;
      for (int w : {8, 6, 4, 3, 2})
        if (bytes.size() % size_t(w) == 0) {
          width = w;
          break;
        }
      const std::string label = "Picture " + std::to_string(picture + 1);
      out << "\"{" << label << "}\"\r\n\"" << core::bytesToHex(bytes) << "\"\r\n\"" << width
          << "\"\r\n";
      const int64_t at = offsets[picture];
      job.found.push_back(at < 0 ? std::string(core::kNotFound)
                                 : core::hexOffset(static_cast<uint64_t>(at)));
      job.pictures.push_back(at < 0 ? core::kPictureNotFound : core::kPictureFound);
      job.labels.push_back(label);
      found += at < 0 ? 0 : 1;
    }
  }
  job.status = "searching elements...ok (" + std::to_string(found) + "/" +
               std::to_string(kGroups * kPerGroup) + ")";
  return job;
}

const Job& job() {
  static const Job made = makeJob();
  return made;
}

// A window with a scripted prompter, the fullflash opened through its
// button (the question about its unusual size answered Yes).
class Window {
 public:
  Window() : prompter_(editor::programTitle()) {
    form_ = std::make_unique<editor::MainForm>(prompter_, settings_);
    form_->startUp();
    prompter_.pushFile(QString::fromStdString(job().image));
    prompter_.pushAnswer(ui::Answer::Yes);
    click("cmd_open");
    opened_ = prompter_.messages().size() == 1 && prompter_.allAnswersUsed();
    prompter_.clearShown();
  }

  // A user's click on the button: its page brought up first.
  void click(const char* name) {
    auto* button = form_->findChild<QAbstractButton*>(QString::fromLatin1(name));
    auto* tabs = form_->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(button)) tabs->setCurrentIndex(i);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  }
  // The click and then the events it left pending, such as the repaint.
  void clickAndSettle(const char* name) {
    click(name);
    QCoreApplication::processEvents();
  }
  void openDetectFile() {
    prompter_.pushFile(QString::fromStdString(job().detect));
    clickAndSettle("cmd_openErkennfile");
  }

  // Why the window does not show what memmem found, or empty.
  std::string mismatch(bool searched) const {
    const Job& j = job();
    if (!opened_) return "the fullflash did not open";
    const core::NodeTree& tree = form_->nodeTree();
    if (tree.count() != kGroups * (kPerGroup + 1)) return "the tree has the wrong size";
    auto* view = form_->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    if (view->topLevelItemCount() != kGroups) return "the tree view has the wrong groups";
    for (int i = 1; i <= tree.count(); ++i) {
      const int expected = searched || j.pictures[size_t(i)] == core::kPictureGroup
                               ? j.pictures[size_t(i)]
                               : core::kPictureNotSearched;
      int picture = expected;
      // An element not found byte for byte may have a near match.
      if (picture == core::kPictureNotFound && tree.node(i).picture == core::kPictureNear)
        picture = core::kPictureNear;
      const QTreeWidgetItem* item = form_->nodeItem(i);
      if (!item || item->text(0).toStdString() != j.labels[size_t(i)])
        return "node " + std::to_string(i) + " has the wrong label";
      if (tree.node(i).picture != picture || item->data(0, Qt::UserRole + 2).toInt() != picture ||
          item->icon(0).isNull())
        return "node " + std::to_string(i) + " has the wrong picture";
      if (searched && picture != core::kPictureGroup &&
          form_->elementTable().row(i).strGefunden != j.found[size_t(i)])
        return "node " + std::to_string(i) + " is not where memmem finds it";
    }
    if (searched && form_->statusText().toStdString() != j.status)
      return "the status line reads \"" + form_->statusText().toStdString() + "\"";
    if (!prompter_.allAnswersUsed() || !prompter_.messages().empty())
      return "the window asked something unexpected";
    return {};
  }

 private:
  ui::ScriptedPrompter prompter_;
  core::MemorySettingsStore settings_;
  std::unique_ptr<editor::MainForm> form_;
  bool opened_ = false;
};

// Checks one open and one search against the plain answer; false (with the
// benchmark skipped) when the window got something wrong.
bool checked(benchmark::State& state, Window& w) {
  w.openDetectFile();
  std::string why = w.mismatch(false);
  if (why.empty()) {
    w.clickAndSettle("cmdMultiSearch");
    why = w.mismatch(true);
  }
  if (why.empty()) return true;
  state.SkipWithError(why.c_str());
  return false;
}

using Clock = std::chrono::steady_clock;

void setTime(benchmark::State& state, Clock::time_point start) {
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_OpenDetectFileClick(benchmark::State& state) {
  Window w;
  if (!checked(state, w)) return;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    w.openDetectFile();
    setTime(state, start);
  }
}

void BM_SearchClick(benchmark::State& state) {
  Window w;
  if (!checked(state, w)) return;
  for (auto _ : state) {
    w.openDetectFile();  // every search starts from a tree not yet searched
    const Clock::time_point start = Clock::now();
    w.clickAndSettle("cmdMultiSearch");
    setTime(state, start);
  }
}

void BM_OpenAndSearchClicks(benchmark::State& state) {
  Window w;
  if (!checked(state, w)) return;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    w.openDetectFile();
    w.clickAndSettle("cmdMultiSearch");
    setTime(state, start);
  }
}

BENCHMARK(BM_OpenDetectFileClick)
    ->Repetitions(bench::repeats(9))
    ->Iterations(bench::iterations(4))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchClick)
    ->Repetitions(bench::repeats(9))
    ->Iterations(bench::iterations(4))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSearchClicks)
    ->Repetitions(bench::repeats(9))
    ->Iterations(bench::iterations(4))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMeasured / goal (median wall time from the click, 64 MiB, 5000 records):\n");
  reporter.goal("\"open detect file\" click: read, 5000 tree items",
                "BM_OpenDetectFileClick/"
                "iterations:4/repeats:9/manual_time",
                150);
  reporter.goal("\"Search\" click: search, tree, status line",
                "BM_SearchClick/iterations:4/repeats:9/manual_time", 150);
  reporter.goal("both clicks: the tree filled and searched",
                "BM_OpenAndSearchClicks/iterations:4/repeats:9/manual_time", 150);
  benchmark::Shutdown();
  return reporter.finish();
}
