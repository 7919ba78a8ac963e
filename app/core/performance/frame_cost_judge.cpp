/*
 * Gathers frame costs over several batches, judges them by their 90th percentile once the window
 * is full, and counts slow windows in a row.
 */
#include "core/performance/frame_cost_judge.h"

#include <algorithm>
#include <cmath>

namespace zt {

qint64 FrameCostJudge::percentile90(QList<qint64> samples) {
    if (samples.isEmpty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // std::round rounds halves away from zero.
    const auto index = static_cast<qsizetype>(std::round(static_cast<double>(samples.size() - 1) * 0.9));
    // For 60 samples, 59 * 0.9 = 53.1 gives index 53.
    return samples.at(std::clamp<qsizetype>(index, 0, samples.size() - 1));
}

bool FrameCostJudge::add(const QList<FrameTiming>& batch) {
    for (const FrameTiming& frame : batch) {
        samples_.append(frame.costUs());
    }
    if (samples_.size() < kWindow) {
        return false;
    }
    const qint64 p90 = percentile90(std::exchange(samples_, {}));
    // Exactly 20000 is not slow and resets the count.
    strikes_ = p90 > kLimitUs ? strikes_ + 1 : 0;
    return strikes_ >= kStrikesForVerdict;
}

}  // namespace zt
