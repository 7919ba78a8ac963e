#pragma once
// The verdict "this device is too slow": frame costs are judged in windows of at least 60; a
// window is slow when its 90th percentile is above 20 ms, and two slow windows in a row are the
// verdict. Shared by the low-end detector and the cosmetics pace.

#include <QList>
#include <QtGlobal>

#include "core/performance/frame_timings.h"

namespace zt {

class FrameCostJudge {
public:
    static constexpr int kWindow = 60;
    static constexpr qint64 kLimitUs = 20000;
    static constexpr int kStrikesForVerdict = 2;

    // Adds a batch (each frame's cost is the larger of its build and raster spans) and judges
    // once 60 or more samples are collected. True when this batch brought the verdict.
    bool add(const QList<FrameTiming>& batch);

    // The sample at index round((n - 1) * 0.9) of the sorted samples; 0 for no samples.
    static qint64 percentile90(QList<qint64> samples);

    int strikes() const { return strikes_; }
    qsizetype sampleCount() const { return samples_.size(); }

private:
    QList<qint64> samples_;
    int strikes_ = 0;
};

}  // namespace zt
