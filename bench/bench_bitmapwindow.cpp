// Quendal's "bmb to hex" page as a user drives it: "Open image " on a
// picture of W x W pixels (a scripted prompter answers the dialog), the
// conversion row by row, and the hex text put into TXToutHex. Two times:
//   - BM_AnswerAfterConversion: from the conversion's last row until the
//     click has returned and the box has painted the text, the window's
//     pending events handled (what the user waits for once the progress bar
//     is full; a text laid out as one line took minutes here);
//   - BM_WholeClick: from the click to the same point.
// Before timing, the text is checked against the plain conversion.
//
//   bench_bitmapwindow [benchmark flags]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ratiotable.h"
#include "imaging/settingsstore.h"
#include "search/bitmaphex.h"
#include "search/mainform.h"
#include "testing/scriptedprompter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
  ui::ScriptedPrompter prompter;
  core::MemorySettingsStore settings;
  QTemporaryDir dir;
  std::unique_ptr<quendal::MainForm> form;
  QString file;
  QString expected;

  explicit Window(int side) {
    form = std::make_unique<quendal::MainForm>(prompter, settings);
    form->startUp();
    form->show();
    form->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        picture.setPixel(x, y, ((x * 7) ^ (y * 3)) % 5 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    file = dir.filePath("picture.bmp");
    picture.save(file, "BMP");
    QImage copy = picture;
    expected = quendal::trimToPictureRows(QString::fromStdString(quendal::bitmapToHex(copy)), side);
  }

  // One click; returns the time from the last row to the painted text.
  double convert(Clock::time_point* clicked) {
    auto* bar = form->findChild<QProgressBar*>("SearchBar");
    Clock::time_point lastRow{};
    QObject context;
    QObject::connect(bar, &QProgressBar::valueChanged, &context, [&](int value) {
      if (value == bar->maximum()) lastRow = Clock::now();
    });
    prompter.pushFile(file);
    *clicked = Clock::now();
    QTest::mouseClick(form->findChild<QPushButton*>("cmdOpenBmp"), Qt::LeftButton);
    auto* out = form->findChild<QPlainTextEdit*>("TXToutHex");
    out->viewport()->repaint();
    QApplication::processEvents();
    return std::chrono::duration<double>(Clock::now() - lastRow).count();
  }
  bool right() const {
    return quendal::boxText(form->findChild<QPlainTextEdit*>("TXToutHex")) == expected;
  }
};

void BM_AnswerAfterConversion(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Clock::time_point clicked;
    state.SetIterationTime(w.convert(&clicked));
  }
  if (!w.right()) state.SkipWithError("the text is not the conversion's");
}

void BM_WholeClick(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Clock::time_point clicked;
    (void)w.convert(&clicked);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
  }
  if (!w.right()) state.SkipWithError("the text is not the conversion's");
}

BENCHMARK(BM_AnswerAfterConversion)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(4096)
    ->Iterations(bench::iterations(2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeClick)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(4096)
    ->Iterations(bench::iterations(2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nMeasured / goal (from the conversion's last row to the painted text):\n");
  for (const int side : {1500, 3000, 4096}) {
    const std::string label = std::to_string(side) + " x " + std::to_string(side) + " pixels";
    r.goal(label.c_str(), "BM_AnswerAfterConversion/" + std::to_string(side) + "/manual_time",
           1000);
  }
  std::printf("\nThe whole click:\n");
  for (const int side : {1500, 3000, 4096}) {
    const std::string label = std::to_string(side) + " x " + std::to_string(side) + " pixels";
    r.time(label.c_str(), "BM_WholeClick/" + std::to_string(side) + "/manual_time");
  }
  benchmark::Shutdown();
  return r.finish();
}
