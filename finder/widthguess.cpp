#include "finder/widthguess.h"

#include <algorithm>

#include "finder/backgroundmodel.h"
#include "finder/judge.h"
#include "finder/picturemodel.h"

namespace finder {

std::vector<WidthScore> scoreWidths(std::span<const uint8_t> region) {
  std::vector<WidthScore> scores;
  if (region.size() < 2) return scores;
  std::vector<float> background(region.size());
  BackgroundCoder().code(region, background.data());
  std::vector<float> saving(region.size());
  // Against the lanes alone: the table and row models of the scan's
  // background code a picture given exactly nearly as well at its own width
  // as the picture model does, which blurs the ranking (the true width came
  // first for 193 of the 263 tuning images' pictures with them, 223
  // without).
  PictureCoder coder;
  const size_t widest = std::min<size_t>(kMaxGuessWidth, region.size() / 2);
  for (size_t w = 1; w <= widest; ++w) {
    coder.reset();
    coder.code(region, 0, region.size(), w, saving.data());
    for (size_t i = 0; i < saving.size(); ++i)
      saving[i] = inFillRun(region, i) ? 0 : background[i] - saving[i];
    WidthScore s{static_cast<int>(w), 0, 0};
    for (const Segment& seg : savingSegments(saving, config::kEndDropBits, 0)) {
      if (seg.saving > s.saving) {
        s.saving = seg.saving;
        s.score = seg.saving / static_cast<double>(seg.end - seg.begin);
      }
    }
    scores.push_back(s);
  }
  std::stable_sort(scores.begin(), scores.end(),
                   [](const WidthScore& a, const WidthScore& b) { return a.saving > b.saving; });
  return scores;
}

std::vector<WidthScore> guessWidth(std::span<const uint8_t> region, int best) {
  std::vector<WidthScore> guessed;
  for (const WidthScore& s : scoreWidths(region)) {
    if (static_cast<int>(guessed.size()) >= best) break;
    if (s.saving >= config::kGuessMinSavingBits && s.score >= config::kGuessMinSavingPerByte)
      guessed.push_back(s);
  }
  return guessed;
}

}  // namespace finder
